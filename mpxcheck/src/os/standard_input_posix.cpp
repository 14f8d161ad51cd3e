#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/interrupt.h"
#include "os/standard_input.h"

namespace mpxcheck {

namespace {

// How long a wait for input goes without looking at the interrupt flag: a signal that comes just
// before the wait starts does not end it.
constexpr int interrupt_check_ms = 100;

}  // namespace

bool standard_input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

void make_standard_input_binary() {}

InputRead read_standard_input(std::span<unsigned char> buffer, bool stop_on_interrupt) {
  for (;;) {
    if (stop_on_interrupt) {
      if (interrupt_requested()) return InputRead{0, true, std::nullopt};
      // poll(2) returns on a signal whatever SA_RESTART says, and so wakes the wait.
      pollfd input{STDIN_FILENO, POLLIN, 0};
      if (poll(&input, 1, interrupt_check_ms) <= 0) continue;
    }
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got >= 0) return InputRead{static_cast<std::size_t>(got), false, std::nullopt};
    if (errno != EINTR) return InputRead{0, false, std::string(std::strerror(errno))};
  }
}

}  // namespace mpxcheck
