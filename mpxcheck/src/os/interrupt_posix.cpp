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
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interrupt_requested() { return interrupts.load() > 0; }

}  // namespace mpxcheck
