#include "wav/standard_output.h"

#include <cerrno>
#include <cstdio>

#include "core/console.h"
#include "os/file_ops.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace mpx {

StandardOutputSink::StandardOutputSink() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  const bool terminal = _isatty(_fileno(stdout));
#else
  const bool terminal = isatty(STDOUT_FILENO);
#endif
  if (terminal) {
    throw RunError(
        "--output -: standard output is a terminal; send it to a program or a file "
        "(| aplay, > file.wav)");
  }
}

void StandardOutputSink::write(const std::uint8_t* data, std::size_t size) {
  const int reason = file_ops::write_all(file_ops::standard_output, data, size);
  if (reason == EPIPE) {
    throw RunError("cannot write to standard output: the reader went away (closed pipe)");
  }
  if (reason != 0) {
    throw RunError(format("cannot write to standard output: %s", os_reason(reason).c_str()));
  }
}

}  // namespace mpx
