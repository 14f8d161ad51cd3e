// Standard output as a byte sink for a WAV file, binary on every system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wav/byte_sink.h"

namespace mpx {

class StandardOutputSink : public ByteSink {
 public:
  // Throws RunError when standard output is a terminal, which cannot take a WAV file.
  StandardOutputSink();
  // A reader that goes away ends the run with a RunError saying so (the caller must have SIGPIPE
  // ignored on POSIX systems).
  void write(const std::uint8_t* data, std::size_t size) override;
};

}  // namespace mpx
