// Standard input as a byte stream, so a WAV written by a recorder into a pipe can be measured
// while it is being recorded.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace mpxcheck {

// True when standard input is a terminal (nobody piped a stream into it).
bool standard_input_is_terminal();

// True when standard output goes to the very file standard input reads (`mpxcheck - < rec.wav
// >> rec.wav`): the report would be appended to the recording and read back as samples.
bool standard_output_is_standard_input();

// Makes standard input carry bytes as they are: on Windows the C runtime would otherwise end
// the stream at a byte 0x1A and drop carriage returns.
void make_standard_input_binary();

// What one read from standard input gave: up to the buffer's size in bytes, 0 at the end of the
// stream; or that an interrupt came first; or the system's reason when reading failed.
struct InputRead {
  std::size_t bytes = 0;
  bool interrupted = false;
  std::optional<std::string> error;
};

// Blocks until at least one byte, the end of the stream or an error. With `stop_on_interrupt`,
// an interrupt (interrupt.h) that came before or while waiting ends the wait (on Windows a read
// waits on, and the pipe's end comes when the writer, stopped by the same Ctrl+C, goes away).
InputRead read_standard_input(std::span<unsigned char> buffer, bool stop_on_interrupt);

}  // namespace mpxcheck
