// Feeding a WAV stream into `mpxcheck -` as a recorder would, and reading what comes out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace mpxcheck {

using mpx::testing::write_file;

// make_mpx.py's plain RIFF header: "RIFF" size "WAVE", a 16-byte "fmt " chunk, "data" size.
inline constexpr std::size_t wav_header_bytes = 44;

void append_u16(std::string& bytes, std::uint16_t value);
void append_u32(std::string& bytes, std::uint32_t value);

// Bytes a frame of the file holds (its block align), and its whole frames.
std::size_t wav_frame_bytes(const std::string& wav);
std::size_t wav_frames(const std::string& wav);

// How the stream differs from the file it is made of.
struct StreamShape {
  // The data length the header gives (the RIFF length follows it, 0xFFFFFFFF stays); empty: the
  // file's own.
  std::optional<std::uint32_t> declared_data_bytes;
  std::size_t tail_bytes = 0;  // of a frame the writer did not finish, after the last whole one
  bool paced = false;          // written at real time, not as fast as the pipe takes it
};

std::string stream_from(const std::string& wav, const StreamShape& shape);

// The file's first `frames` frames as a complete file (a file of another header whole).
std::string first_frames(const std::string& wav, std::size_t frames);

// Writing into a pipe whose reader has gone then fails instead of ending the test.
void ignore_broken_pipes();

using LiveProcess = mpx::testing::RunningProcess;

// `mpxcheck` with `arguments`, its standard input a pipe the test writes into.
LiveProcess start_live(const std::vector<std::string>& arguments, const ScratchDir& scratch,
                       bool interrupt_ignored = false);

// Writes into its standard input; false once mpxcheck no longer reads it.
bool type_bytes(const LiveProcess& process, const std::string& bytes);

// Waits (up to a minute) until its standard output holds `text`.
bool wait_for_output(const LiveProcess& process, const std::string& text);

// Waits (up to a minute) for it to exit while its standard input stays open, without collecting
// it (finish_live does that).
bool exits_while_input_is_open(const LiveProcess& process);

// What a live run printed: every line of --json output parsed (a line that is no JSON object
// fails the test).
struct LiveRun {
  RunResult run;
  std::vector<Json> lines;
};

LiveRun finish_live(const LiveProcess& process, bool json = true);

// Starts mpxcheck, writes the whole stream (at real time when `paced`), ends it, collects.
LiveRun run_live(const std::string& stream, const std::vector<std::string>& arguments,
                 const ScratchDir& scratch, bool paced);

// `value` as printf prints it with `format`.
std::string printed(const char* format, double value);

// The live summary against a file's JSON report of the same samples: every figure both give, as
// the text report prints it, and the verdict, with `stream_failure` (when given) after the file's
// failures: one only a stream's verdict gives.
void expect_same_figures(const Json& live, const Json& file,
                         const std::string& stream_failure = "");

// Runs `command` with a terminal as its standard input.
RunResult run_on_terminal(const std::vector<std::string>& command, const ScratchDir& scratch);

}  // namespace mpxcheck
