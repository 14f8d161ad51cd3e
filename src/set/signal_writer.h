// One file's bytes, made by the same steps as mpxtone's run: the 44-byte header, the lead-in
// silence, the one-second kernel repeated once per tone second, the lead-out silence. The
// bytes go to a sink (an output file, standard output); the file's SHA-256 is computed from the
// same pieces, on another thread if the caller likes, while the next file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/generator_settings.h"
#include "set/set_list.h"
#include "synth/quantiser.h"

namespace mpx {

// Where a file's bytes go. write() takes all bytes or throws RunError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

// The record mpxtone's dialogue would fill for this entry: `base` carries the six Settings fields;
// the mode, level and frequency come from the entry, then the payload size and the file names.
GeneratorSettings settings_for(const GeneratorSettings& base, const SetEntry& entry);

// Builds the kernel into `kernel` (on two threads, while the header and the lead-in are written,
// as mpxtone does) and writes the whole file to `sink`. Afterwards `kernel` holds the tone block.
// Returns the number of bytes written.
std::uint64_t write_signal(GeneratorSettings& settings, KernelBuffer& kernel, ByteSink& sink);

// SHA-256 of the file write_signal wrote, from its pieces: `kernel` as write_signal left it.
std::string file_sha256(const GeneratorSettings& settings, const KernelBuffer& kernel);

// Standard output as a sink, binary on every system. A reader that goes away ends the run with
// a RunError saying so (the caller must have SIGPIPE ignored on POSIX systems).
class StandardOutputSink : public ByteSink {
 public:
  // Throws RunError when standard output is a terminal, which cannot take a WAV file.
  StandardOutputSink();
  void write(const std::uint8_t* data, std::size_t size) override;
};

}  // namespace mpx
