#include <windows.h>

#include <atomic>
#include <cstdio>

#include "os/interrupt.h"

namespace mpxcheck {

namespace {

std::atomic<int> interrupts{0};

// Runs on a thread of its own, which Windows starts for each console event.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (interrupts.fetch_add(1) > 0) {
        std::fputs("mpxcheck: stopped at once by a second interrupt\n", stderr);
        ExitProcess(exit_stopped_at_once);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void catch_interrupts() { SetConsoleCtrlHandler(on_console_event, TRUE); }

bool interrupt_requested() { return interrupts.load() > 0; }

}  // namespace mpxcheck
