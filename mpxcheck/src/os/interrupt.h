// Ctrl+C and termination requests while a live stream is being measured: the first asks the
// run to end after the second it is in, with the whole summary; a second one ends it at once.
#pragma once

namespace mpxcheck {

// Exit status when a second interrupt ends the run at once, without a summary.
inline constexpr int exit_stopped_at_once = 2;

// From here on SIGINT and SIGTERM (on Windows Ctrl+C, Ctrl+Break and closing the console) set a
// flag instead of ending the program; the second one ends it at once with exit_stopped_at_once.
void catch_interrupts();

// True once an interrupt came.
bool interrupt_requested();

}  // namespace mpxcheck
