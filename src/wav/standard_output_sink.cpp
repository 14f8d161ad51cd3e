/*
 * Sends the WAV bytes to standard output, switched to binary first. A terminal is refused when the
 * sink is made, and failed writes become RunError.
 */
#include "wav/standard_output_sink.h"

#include <cerrno>
#include <cstdio>

#include "core/console.h"
#include "os/file_ops.h"
#include "platform/standard_output.h"

namespace mpx {

StandardOutputSink::StandardOutputSink() {
  make_standard_output_binary();
  if (standard_output_is_terminal()) {
    throw RunError(
        "--output -: standard output is a terminal; send it to a program or a file "
        "(| aplay, > file.wav)");
  }
}

void StandardOutputSink::write(const std::uint8_t* data, std::size_t size) {
  const int reason = file_ops::write_all(file_ops::standard_output, data, size);
  // EPIPE is reported as the reader going away, and any other nonzero reason uses the system's
  // text.
  if (reason == EPIPE) {
    throw RunError("cannot write to standard output: the reader went away (closed pipe)");
  }
  if (reason != 0) {
    throw RunError(format_text("cannot write to standard output: %s", os_reason(reason).c_str()));
  }
}

}  // namespace mpx
