#include <poll.h>
#include <sys/stat.h>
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

bool standard_output_is_standard_input() {
  struct stat input {};
  struct stat output {};
  if (fstat(STDIN_FILENO, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
  return S_ISREG(input.st_mode) && input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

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
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Standard input was left non-blocking by whoever started us: no data yet is a pause in
      // the stream, not its end. Wait for data as a blocking read would.
      pollfd input{STDIN_FILENO, POLLIN, 0};
      poll(&input, 1, stop_on_interrupt ? interrupt_check_ms : -1);
      continue;
    }
    if (errno != EINTR) return InputRead{0, false, std::string(std::strerror(errno))};
  }
}

}  // namespace mpxcheck
