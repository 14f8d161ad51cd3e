#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/standard_input.h"

namespace mpxcheck {

bool standard_input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

void make_standard_input_binary() {}

InputRead read_standard_input(std::span<unsigned char> buffer) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got >= 0) return InputRead{static_cast<std::size_t>(got), std::nullopt};
    if (errno != EINTR) return InputRead{0, std::string(std::strerror(errno))};
  }
}

}  // namespace mpxcheck
