// One file's bytes, made by the same steps as mpxtone's run: the 44-byte header, the lead-in
// silence, the one-second kernel repeated once per tone second, the lead-out silence. The
// bytes go to a sink (an output file, standard output) and through a SHA-256 on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "run/generator_settings.h"
#include "set/set_list.h"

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

struct WrittenSignal {
  std::uint64_t bytes = 0;
  std::string sha256_hex;
};

// Writes the whole file to `sink`.
WrittenSignal write_signal(GeneratorSettings& settings, ByteSink& sink);

// Standard output as a sink, binary on every system. A reader that goes away ends the run with
// a RunError saying so (the caller must have SIGPIPE ignored on POSIX systems).
class StandardOutputSink : public ByteSink {
 public:
  // Throws RunError when standard output is a terminal, which cannot take a WAV file.
  StandardOutputSink();
  void write(const std::uint8_t* data, std::size_t size) override;
};

}  // namespace mpx
