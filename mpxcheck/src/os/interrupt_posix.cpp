#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "os/interrupt.h"

namespace mpxcheck {

namespace {

std::atomic<int> interrupts{0};

// Only async-signal-safe calls here: write(2) and _exit(2).
void on_interrupt(int) {
  if (interrupts.fetch_add(1) > 0) {
    static constexpr char message[] = "mpxcheck: stopped at once by a second interrupt\n";
    const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    static_cast<void>(ignored);
    _exit(exit_stopped_at_once);
  }
}

}  // namespace

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // Reads are restarted: the run keeps reading until the second it is in is complete.
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGINT, SIGTERM}) {
    // A signal ignored when the program started stays ignored: a shell starts a script's
    // background jobs with SIGINT ignored, so that Ctrl+C at the terminal is not theirs.
    struct sigaction started_with {};
    if (sigaction(signal_number, nullptr, &started_with) == 0 &&
        started_with.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
}

bool interrupt_requested() { return interrupts.load() > 0; }

}  // namespace mpxcheck
