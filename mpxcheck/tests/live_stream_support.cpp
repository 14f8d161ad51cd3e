/*
 * Helpers the live-stream tests use to build WAV byte streams, type them into a running mpxcheck
 * and check what it prints. The WAV helpers read the frame size and data offset from the header
 * and rewrite its little-endian length fields; stream_from and first_frames shape the bytes, and
 * start_live, type_bytes or run_live feed them to the child. wait_for_output and
 * exits_while_input_is_open poll until a 60 s deadline. finish_live collects the output and parses
 * its JSON lines, and expect_same_figures compares a live result with a file report at the
 * report's printed precision. run_on_terminal runs a command whose standard input is a
 * pseudo-terminal.
 */
#include "live_stream_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace mpxcheck {

namespace {

using namespace std::chrono_literals;
// Every poll waits 20 ms and gives up after 60 s, so a hung child fails the test instead of
// stalling it.
constexpr auto longest_wait = 60s;
constexpr auto poll_interval = 20ms;

// Overwrites four existing bytes, lowest byte first; offset + 3 must already lie inside bytes.
void put_u32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// Sets the data length and the RIFF length that goes with it (0xFFFFFFFF stays so).
void declare_data_bytes(std::string& wav, std::uint32_t data_bytes) {
  // Offsets of the plain 44-byte header: the data size sits at 40 and the RIFF size at 4 counts
  // everything after its own 8 bytes, so 1000 data bytes give 1036; adding 36 to 0xFFFFFFFF would
  // wrap to 35.
  put_u32(wav, 40, data_bytes);
  put_u32(wav, 4, data_bytes == 0xFFFFFFFF ? data_bytes : data_bytes + 36);
}

}  // namespace

void append_u16(std::string& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void append_u32(std::string& bytes, std::uint32_t value) {
  append_u16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
  append_u16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// The chunk id and its 4-byte size come before the body; block align is the bytes per frame, e.g.
// 6 for two 24-bit channels. A header without "fmt " is not handled.
std::size_t wav_frame_bytes(const std::string& wav) {
  // The block align: 12 bytes into the "fmt " chunk's body.
  const std::size_t at = wav.find("fmt ") + 8 + 12;
  return static_cast<unsigned char>(wav[at]) | (static_cast<unsigned char>(wav[at + 1]) << 8);
}

std::size_t wav_frames(const std::string& wav) {
  // The data chunk is looked for only after the fmt chunk, and the 8 skips its id and size;
  // integer division drops a partial trailing frame.
  const std::size_t data = wav.find("data", wav.find("fmt ")) + 8;
  return (wav.size() - data) / wav_frame_bytes(wav);
}

std::string stream_from(const std::string& wav, const StreamShape& shape) {
  std::string stream = wav;
  if (shape.declared_data_bytes) {
    EXPECT_EQ(wav.compare(36, 4, "data"), 0) << "not make_mpx.py's plain 44-byte header";
    declare_data_bytes(stream, *shape.declared_data_bytes);
  }
  // The tail is filler after the data, 0x55 bytes, whatever length was declared.
  stream += std::string(shape.tail_bytes, '\x55');
  return stream;
}

std::string first_frames(const std::string& wav, std::size_t frames) {
  // An uncut file is returned as it is, so the 44-byte header check applies only when frames are
  // cut.
  if (frames == wav_frames(wav)) return wav;
  EXPECT_EQ(wav.compare(36, 4, "data"), 0) << "not make_mpx.py's plain 44-byte header";
  const std::size_t data_bytes = frames * wav_frame_bytes(wav);
  EXPECT_LE(wav_header_bytes + data_bytes, wav.size());
  std::string file = wav.substr(0, wav_header_bytes + data_bytes);
  declare_data_bytes(file, static_cast<std::uint32_t>(data_bytes));
  return file;
}

// With SIGPIPE ignored, writing to a child that has exited reports an error instead of the signal
// ending the test process.
void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

LiveProcess start_live(const std::vector<std::string>& arguments, const ScratchDir& scratch,
                       bool interrupt_ignored) {
  std::vector<std::string> command = {mpxcheck_exe};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return mpx::testing::start_process(command, "", scratch.path(), scratch,
                                     {.file_size_limit_bytes = child_file_limit_bytes,
                                      .typed_input = true,
                                      .interrupt_ignored = interrupt_ignored});
}

// False tells the caller the input could no longer be written; run_live then stops feeding.
bool type_bytes(const LiveProcess& process, const std::string& bytes) {
  try {
    mpx::testing::type_input(process, bytes);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The whole stdout file is reread on each poll, so the text may appear anywhere in it.
bool wait_for_output(const LiveProcess& process, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + longest_wait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(process.io_dir / "stdout").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(poll_interval);
  }
  return false;
}

bool exits_while_input_is_open(const LiveProcess& process) {
  const auto deadline = std::chrono::steady_clock::now() + longest_wait;
  while (std::chrono::steady_clock::now() < deadline) {
    // WNOWAIT leaves the exited child waitable, so finish_live can still collect its status;
    // WNOHANG keeps each check from blocking.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == process.pid) {
      return true;
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return false;
}

LiveRun finish_live(const LiveProcess& process, bool json) {
  LiveRun live;
  live.run = mpx::testing::finish_process(process);
  if (!json) return live;
  std::istringstream lines(live.run.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Each output line must be exactly one JSON object; any other line is reported and left out of
    // lines.
    const Json parsed = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(parsed.is_object()) << "not one JSON object: " << line;
    if (parsed.is_object()) live.lines.push_back(parsed);
  }
  return live;
}

LiveRun run_live(const std::string& stream, const std::vector<std::string>& arguments,
                 const ScratchDir& scratch, bool paced) {
  const LiveProcess process = start_live(arguments, scratch);
  if (!paced) {
    type_bytes(process, stream);
  } else {
    // A tenth of a second of signal every tenth of a second, after the header.
    const std::size_t tenth = 192000 * wav_frame_bytes(stream) / 10;
    const auto start = std::chrono::steady_clock::now();
    const std::size_t header = stream.find("data", stream.find("fmt ")) + 8;
    type_bytes(process, stream.substr(0, header));
    for (std::size_t at = header, k = 1; at < stream.size(); at += tenth, ++k) {
      if (!type_bytes(process, stream.substr(at, tenth))) break;
      // Sleeping until start + k tenths, not for a tenth, keeps write time from adding up over the
      // stream.
      std::this_thread::sleep_until(start + k * 100ms);
    }
  }
  bool json = false;
  // Output is parsed as JSON only when --json is among the arguments.
  for (const std::string& argument : arguments) json = json || argument == "--json";
  return finish_live(process, json);
}

std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void expect_same_figures(const Json& live, const Json& file, const std::string& stream_failure) {
  // Each key with the precision the text report prints it to.
  const std::pair<const char*, const char*> keys[] = {
      {"composite_channel", "%.0f"},
      {"part_end_s", "%.3f"},
      {"pilot_frequency_hz", "%.3f"},
      {"pilot_level_percent", "%.3f"},
      {"pilot_injection_percent", "%.3f"},
      {"tone_frequency_hz", "%.3f"},
      {"composite_peak_percent", "%.3f"},
      {"mpx_power_max_dbr", "%.2f"},
      {"mpx_power_max_start_s", "%.0f"},
      {"mpx_power_window_s", "%.3f"},
      {"peak_deviation_khz", "%.2f"},
      {"peak_deviation_percent", "%.3f"},
      {"overdeviation_percent_of_time", "%.3f"},
      {"overdeviation_samples", "%.0f"},
      {"overdeviation_longest_ms", "%.3f"},
      {"clipped_percent_of_time", "%.3g"},
      {"clipped_samples", "%.0f"},
  };
  for (const auto& [key, format] : keys) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(live.contains(key) && file.contains(key));
    const Json& a = live.at(key);
    const Json& b = file.at(key);
    ASSERT_EQ(a.is_null(), b.is_null()) << a << " against " << b;
    if (!a.is_null()) {
      // Compared as printed text, so values that differ only below the report's last digit agree:
      // 9.00049 and 9.00001 both print 9.000.
      EXPECT_EQ(printed(format, a.get<double>()), printed(format, b.get<double>()));
    }
  }
  Json failures = file.at("failures");
  // A failure of the stream itself is expected after all of the file's failures.
  if (!stream_failure.empty()) failures.push_back(stream_failure);
  EXPECT_EQ(live.at("failures"), failures);
  // The verdict must read pass exactly when the failure list is empty.
  EXPECT_EQ(live.value("verdict", ""), failures.empty() ? "pass" : "fail");
}

RunResult run_on_terminal(const std::vector<std::string>& command, const ScratchDir& scratch) {
  RunResult result;
  // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
    ADD_FAILURE() << "cannot open a pseudo-terminal";
    return result;
  }
  const std::string terminal_name = ptsname(terminal);
  const auto out_path = scratch / "terminal.out";
  const auto err_path = scratch / "terminal.err";
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Output goes to files so it can be read after the child exits; exit status 127 marks a setup
    // that failed before the program ran.
    const int in = open(terminal_name.c_str(), O_RDWR | O_NOCTTY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(127);
    }
    // execv does not search PATH, so command[0] must be a path to the executable.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(terminal);
  // A child ended by a signal reads as exit status -1.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace mpxcheck
