// `mpxcheck -`: WAV streams written into mpxcheck's standard input through a pipe, as fast as it
// takes them and at real time, held against the analysis of the same samples saved as a file and
// against the closed-form power of the tests' numpy model (make_mpx.py --layout tone-power).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "live_stream_support.h"

namespace mpxcheck {

namespace {

using namespace std::chrono_literals;

// 0 dBr: the mean square of a sine of peak 19/75 of full scale (ITU-R BS.412).
constexpr double reference_mean_square = 0.5 * (19.0 / 75.0) * (19.0 / 75.0);

// A stream fed to `mpxcheck -` and what must come of it.
struct StreamCase {
  std::string name;
  std::vector<std::string> generator_options;  // make_mpx.py
  StreamShape shape;
  std::vector<std::string> arguments;  // after "-"
  std::size_t frames_measured = 0;     // 0: every whole frame
  std::size_t lines = 0;               // per-second lines
  std::string ended_by = "end of stream";
  int exit_status = 0;
  std::string warning;  // on standard error; empty: none
  // Seconds without a pilot, and the failure they add to the stream's verdict beyond the file's.
  std::size_t seconds_without_pilot = 0;
  std::string stream_failure = "";
};

// The case's name, not its bytes, in gtest's messages.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> five_seconds = {"--seconds", "5",          "--lead-in",
                                               "0",         "--lead-out", "0"};

std::vector<StreamCase> stream_cases() {
  const std::string end = "end of stream";
  const std::vector<std::string> three_seconds = {"--seconds", "3",          "--lead-in",
                                                  "0",         "--lead-out", "0"};
  return {
      // A recorder that never fills in the lengths: 0xFFFFFFFF in both.
      {"header_without_length",
       five_seconds,
       {.declared_data_bytes = 0xFFFFFFFF},
       {},
       0,
       5,
       end,
       0,
       ""},
      // arecord and sox write 0 or a guess into a pipe.
      {"header_with_zero_length", five_seconds, {.declared_data_bytes = 0}, {}, 0, 5, end, 0, ""},
      // The header claims 1 s of the 5 s that follow: all 5 are read.
      {"header_shorter_than_the_stream",
       five_seconds,
       {.declared_data_bytes = 192000 * 6},
       {},
       0,
       5,
       end,
       0,
       ""},
      // The header claims an hour: the stream ends after 5 s all the same.
      {"header_longer_than_the_stream",
       five_seconds,
       {.declared_data_bytes = 3600u * 192000 * 6},
       {},
       0,
       5,
       end,
       0,
       ""},
      // The writer stopped 4 bytes into a 6-byte frame: the last whole frame ends the stream.
      {"cut_mid_frame",
       {"--seconds", "2.5", "--lead-in", "0", "--lead-out", "0"},
       {.declared_data_bytes = 0xFFFFFFFF, .tail_bytes = 4},
       {},
       0,
       3,
       end,
       0,
       "the stream ended inside a frame (4 of its 6 bytes); measured up to the last whole frame"},
      // 32-bit float, one channel.
      {"float_mono",
       {"--layout", "mono", "--format", "float", "--seconds", "3", "--lead-in", "0", "--lead-out",
        "0"},
       {.declared_data_bytes = 0},
       {},
       0,
       3,
       end,
       0,
       ""},
      // The extensible header and RF64 (its lengths in a "ds64" chunk), as the files have them.
      {"extensible_header",
       {"--container", "wavex", "--format", "pcm32", "--seconds", "2", "--lead-in", "0",
        "--lead-out", "0"},
       {},
       {},
       0,
       2,
       end,
       0,
       ""},
      {"rf64",
       {"--container", "rf64", "--seconds", "2", "--lead-in", "0", "--lead-out", "0"},
       {},
       {},
       0,
       2,
       end,
       0,
       ""},
      // --duration ends after 2.5 s of signal: a short last second.
      {"duration", five_seconds, {}, {"--duration", "2.5"}, 480000, 3, "duration reached", 0, ""},
      // At real time: the lines come as the seconds do.
      {"paced_at_real_time",
       three_seconds,
       {.declared_data_bytes = 0, .paced = true},
       {},
       0,
       3,
       end,
       0,
       ""},
      // The sum channel named: no pilot; power and deviation are measured, the verdict fails.
      {"channel_without_pilot",
       five_seconds,
       {},
       {"--channel", "1"},
       0,
       5,
       end,
       1,
       "",
       5,
       "5 seconds without a 19 kHz pilot"},
      // Full scale standing for 90 kHz: the tone's peaks (95 % of full scale) overdeviate.
      {"overdeviation", three_seconds, {}, {"--deviation-khz", "90"}, 0, 3, end, 1, ""},
      // 2 s of silence, 3 s of tone, 1 s of silence: three seconds without the pilot fail the
      // stream (a file of the same samples has its tone, and passes).
      {"seconds_without_pilot",
       {"--seconds", "3", "--lead-in", "2", "--lead-out", "1"},
       {},
       {},
       0,
       6,
       end,
       1,
       "",
       3,
       "3 seconds without a 19 kHz pilot"},
      // A recorder overloaded by 1 dB: clipped in runs of one, in the stream's seconds as in the
      // file.
      {"clipped_in_runs_of_one",
       {"--peak-dbfs", "1", "--seconds", "3", "--lead-in", "0", "--lead-out", "0"},
       {},
       {},
       0,
       3,
       end,
       1,
       ""},
      // Six samples at 115.8 % (float), at the start.
      {"six_overdeviated_samples",
       {"--format", "float", "--spike", "1.158", "--spike-samples", "6", "--seconds", "2",
        "--lead-in", "0", "--lead-out", "0"},
       {},
       {},
       0,
       2,
       end,
       1,
       ""},
  };
}

class LiveStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test streams";
    ignore_broken_pipes();
  }
  ScratchDir scratch;
};

class LiveStreamCaseTest : public LiveStreamTest,
                           public ::testing::WithParamInterface<StreamCase> {};

// Every line is one JSON object; the per-second lines come first, the summary last; the summary
// gives the figures the file analysis of the same samples gives, to the printed digit.
TEST_P(LiveStreamCaseTest, AgreesWithTheFileOfTheSameSamples) {
  const StreamCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const auto file = scratch / "whole.wav";
  ASSERT_TRUE(make_test_file(file, c.generator_options, scratch));
  const std::string wav = read_file(file);
  const std::size_t frames = c.frames_measured ? c.frames_measured : wav_frames(wav);

  std::vector<std::string> arguments = {"-", "--json"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const LiveRun live = run_live(stream_from(wav, c.shape), arguments, scratch, c.shape.paced);
  EXPECT_EQ(live.run.exit_status, c.exit_status) << live.run.err;
  if (c.warning.empty()) {
    EXPECT_EQ(live.run.err, "");
  } else {
    EXPECT_NE(live.run.err.find("mpxcheck: warning: standard input: " + c.warning),
              std::string::npos)
        << live.run.err;
  }
  ASSERT_EQ(live.lines.size(), c.lines + 1) << live.run.out;
  for (std::size_t i = 0; i < c.lines; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(live.lines[i].value("kind", ""), "second");
    const double end_s = std::min(static_cast<double>(i + 1), frames / 192000.0);
    EXPECT_NEAR(live.lines[i].value("time_s", -1.0), end_s, 1e-9);
  }
  const Json& summary = live.lines.back();
  EXPECT_EQ(summary.value("kind", ""), "multiplex");
  EXPECT_EQ(summary.value("ended_by", ""), c.ended_by);
  EXPECT_EQ(summary.value("file", ""), "standard input");
  EXPECT_EQ(summary.value("seconds_without_pilot", -1.0),
            static_cast<double>(c.seconds_without_pilot));

  const auto saved = scratch / "saved.wav";
  write_file(saved, first_frames(wav, frames));
  std::vector<std::string> file_arguments = {saved.string(), "--json"};
  for (std::size_t i = 0; i < c.arguments.size(); ++i) {
    if (c.arguments[i] == "--duration") {
      ++i;  // the saved file holds just that much
      continue;
    }
    file_arguments.push_back(c.arguments[i]);
  }
  const RunResult analysis = run_mpxcheck(file_arguments, scratch);
  const Json report = Json::parse(analysis.out);
  const bool file_fails = !report.at("failures").empty();
  ASSERT_EQ(analysis.exit_status, file_fails ? 1 : 0) << analysis.err;
  ASSERT_EQ(file_fails || !c.stream_failure.empty(), c.exit_status == 1);
  expect_same_figures(summary, report, c.stream_failure);
}

INSTANTIATE_TEST_SUITE_P(Streams, LiveStreamCaseTest, ::testing::ValuesIn(stream_cases()),
                         [](const auto& info) { return info.param.name; });

// A mono 16-bit WAV at 128 kHz: the 9 % pilot and a 1 kHz tone whose peak a makes each stretch's
// MPX power its dBr. Every second holds whole cycles of both, so its mean square is exactly
// (0.09² + a²)/2 (before rounding to 16 bits), and a follows in closed form.
std::string stepped_tone_wav(std::initializer_list<std::pair<int, double>> seconds_and_dbr) {
  constexpr std::uint32_t rate = 128000;
  constexpr double pilot = 0.09;
  std::string data;
  std::size_t n = 0;
  for (const auto& [seconds, dbr] : seconds_and_dbr) {
    const double peak =
        std::sqrt(2 * reference_mean_square * std::pow(10.0, dbr / 10.0) - pilot * pilot);
    for (std::size_t end = n + static_cast<std::size_t>(seconds) * rate; n < end; ++n) {
      const double t = static_cast<double>(n) / rate;
      const double sample = pilot * std::sin(2 * std::numbers::pi * 19000.0 * t) +
                            peak * std::sin(2 * std::numbers::pi * 1000.0 * t);
      append_u16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                           std::lround(std::clamp(sample * 32768.0, -32768.0, 32767.0)))));
    }
  }
  std::string wav = "RIFF";
  append_u32(wav, static_cast<std::uint32_t>(36 + data.size()));
  wav += "WAVEfmt ";
  append_u32(wav, 16);
  append_u16(wav, 1);  // integer PCM
  append_u16(wav, 1);  // one channel
  append_u32(wav, rate);
  append_u32(wav, rate * 2);
  append_u16(wav, 2);
  append_u16(wav, 16);
  wav += "data";
  append_u32(wav, static_cast<std::uint32_t>(data.size()));
  return wav + data;
}

// The mean square of the window of the last `window_s` seconds ending at `end_s`, in dBr, of a
// stream that holds `first_dbr` up to `step_s` and `second_dbr` after it.
double stepped_window_dbr(double end_s, double window_s, double step_s, double first_dbr,
                          double second_dbr) {
  const double start_s = end_s - window_s;
  const double before = std::max(0.0, std::min(end_s, step_s) - start_s);
  const double after = window_s - before;
  const double energy =
      before * std::pow(10.0, first_dbr / 10.0) + after * std::pow(10.0, second_dbr / 10.0);
  return 10.0 * std::log10(energy / window_s);
}

// A minute at -3 dBr, then 65 s at +1 dBr: the pilot and a 1 kHz tone of closed-form level,
// written by the test (16-bit mono at 128 kHz: 32 MB). Every line's 60-s power follows the step as
// its window slides over it, the highest power so far with it, the seconds above a 0 dBr limit are
// marked, and the end status says so. The lines agree with the file's series of windows.
TEST_F(LiveStreamTest, PowerStepsUpAfterAMinute) {
  if (!scratch.size_limited()) GTEST_SKIP() << "no size-limited tmpfs for the 32 MB stream";
  const std::string wav = stepped_tone_wav({{60, -3.0}, {65, 1.0}});
  const auto file = scratch / "steps.wav";
  write_file(file, wav);
  const LiveRun live = run_live(stream_from(wav, {.declared_data_bytes = 0}),
                                {"-", "--json", "--power-limit", "0"}, scratch, false);
  EXPECT_EQ(live.run.exit_status, 1) << live.run.err;
  ASSERT_EQ(live.lines.size(), 126u);
  // Rounding to 16 bits moves the powers by far less than this.
  constexpr double power_tolerance_db = 1e-4;
  double highest = -1e9;
  std::size_t above = 0;
  for (std::size_t i = 0; i < 125; ++i) {
    const Json& line = live.lines[i];
    const double end_s = static_cast<double>(i + 1);
    SCOPED_TRACE(end_s);
    const double window_s = std::min(end_s, 60.0);
    const double expected = stepped_window_dbr(end_s, window_s, 60.0, -3.0, 1.0);
    EXPECT_NEAR(line.value("mpx_power_dbr", 0.0), expected, power_tolerance_db);
    EXPECT_NEAR(line.value("mpx_power_window_s", 0.0), window_s, 1e-9);
    highest = end_s < 60 ? expected : std::max(highest, expected);
    EXPECT_NEAR(line.value("mpx_power_max_dbr", 0.0), highest, power_tolerance_db);
    EXPECT_NEAR(line.value("pilot_frequency_hz", 0.0), 19000.0, 0.01);
    EXPECT_NEAR(line.value("pilot_injection_percent", 0.0), 9.0, 0.01);
    const bool over = std::round(expected * 100.0) / 100.0 > 0.0;
    EXPECT_EQ(line.value("above_power_limit", !over), over);
    above += over ? 1 : 0;
  }
  const Json& summary = live.lines.back();
  EXPECT_NEAR(summary.value("mpx_power_max_dbr", 0.0), 1.0, power_tolerance_db);
  EXPECT_EQ(summary.value("seconds_above_power_limit", 0.0), static_cast<double>(above));
  EXPECT_EQ(summary.value("verdict", ""), "fail");
  EXPECT_NE(summary.dump().find("above the limit of +0.00 dBr"), std::string::npos);

  const RunResult analysis = run_mpxcheck({file.string(), "--json", "--power-limit", "0"}, scratch);
  const Json report = Json::parse(analysis.out);
  expect_same_figures(summary, report);
  // The file's window starting at second k is the line at k + 60.
  const std::vector<double> series = report.at("mpx_power_series_dbr").get<std::vector<double>>();
  ASSERT_EQ(series.size(), 66u);
  for (std::size_t k = 0; k < series.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(printed("%.2f", live.lines[k + 59].value("mpx_power_dbr", 0.0)),
              printed("%.2f", series[k]));
  }
}

// The mean square in dBr of the last `window_s` seconds ending at `end_s` of a stream of stretches
// of whole seconds, each at its dBr.
double window_dbr(std::initializer_list<std::pair<int, double>> seconds_and_dbr, int end_s,
                  int window_s) {
  double energy = 0;
  int second = 0;
  for (const auto& [seconds, dbr] : seconds_and_dbr) {
    for (int k = 0; k < seconds; ++k, ++second) {
      if (second >= end_s - window_s && second < end_s) energy += std::pow(10.0, dbr / 10.0);
    }
  }
  return 10.0 * std::log10(energy / window_s);
}

// ITU-R BS.412 sets its limit over 60 s: 5 s at +3 dBr, 55 s at -1.5 dBr, 20 s at +3 dBr. The
// stream so far lies above 0 dBr for its first seconds, but no line before the first full minute
// is held to the limit, and the first full minute (quieter than the 59 s before it) starts the
// highest 60-s power afresh; from 74 s on the 60-s power is above the limit, and those seconds are
// marked and counted, in the JSON lines and in the text, and the verdict fails with the loudest
// window, as the file's does.
TEST_F(LiveStreamTest, PowerLimitHoldsForFullMinutesOnly) {
  if (!scratch.size_limited()) GTEST_SKIP() << "no size-limited tmpfs for the 20 MB stream";
  const auto steps = {std::pair{5, 3.0}, std::pair{55, -1.5}, std::pair{20, 3.0}};
  const std::string wav = stepped_tone_wav(steps);
  const std::string stream = stream_from(wav, {.declared_data_bytes = 0});
  const LiveRun live = run_live(stream, {"-", "--json", "--power-limit", "0"}, scratch, false);
  EXPECT_EQ(live.run.exit_status, 1) << live.run.err;
  ASSERT_EQ(live.lines.size(), 81u);
  std::size_t above = 0;
  double highest = 0;
  for (int end_s = 1; end_s <= 80; ++end_s) {
    SCOPED_TRACE(end_s);
    const Json& line = live.lines[end_s - 1];
    const int window_s = std::min(end_s, 60);
    EXPECT_NEAR(line.value("mpx_power_window_s", 0.0), window_s, 1e-9);
    const double dbr = window_dbr(steps, end_s, window_s);
    EXPECT_NEAR(line.value("mpx_power_dbr", 0.0), dbr, 1e-4);
    // The highest is the stream's power before the first full minute, then the loudest 60 s.
    highest = end_s <= 60 ? dbr : std::max(highest, dbr);
    EXPECT_NEAR(line.value("mpx_power_max_dbr", 0.0), highest, 1e-4);
    const bool over = end_s >= 60 && std::round(dbr * 100.0) / 100.0 > 0.0;
    EXPECT_EQ(line.value("above_power_limit", !over), over);
    above += over ? 1 : 0;
  }
  EXPECT_EQ(above, 7u);  // 74 s to 80 s
  const Json& summary = live.lines.back();
  EXPECT_EQ(summary.value("seconds_above_power_limit", 0.0), 7.0);
  const auto file = scratch / "steps.wav";
  write_file(file, wav);
  expect_same_figures(
      summary,
      Json::parse(run_mpxcheck({file.string(), "--json", "--power-limit", "0"}, scratch).out));

  const LiveRun text = run_live(stream, {"-", "--power-limit", "0"}, scratch, false);
  EXPECT_EQ(text.run.exit_status, 1) << text.run.err;
  std::istringstream lines(text.run.out);
  std::string line;
  for (int end_s = 1; end_s <= 80 && std::getline(lines, line); ++end_s) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind(std::to_string(end_s) + ".000 s: ", 0), 0u);
    EXPECT_EQ(line.find(end_s < 60 ? "(whole " : "(last 60 s)") != std::string::npos, true);
    const std::string mark = ", above the limit of +0.00 dBr";
    const bool marked = line.size() > mark.size() && line.ends_with(mark);
    EXPECT_EQ(marked, end_s >= 74);
  }
  EXPECT_NE(text.run.out.find("\nseconds above the power limit: 7 (60-s power above +0.00 dBr)\n"
                              "verdict: fail (MPX power +0.56 dBr above the limit of +0.00 dBr)\n"),
            std::string::npos)
      << text.run.out;
}

// Six samples at 115.8 % (a float stream) are a share of the time too small to print, but each
// line counts them and gives their run's length, as the summary does.
TEST_F(LiveStreamTest, LinesCountOverdeviatedSamples) {
  const auto file = scratch / "spike.wav";
  ASSERT_TRUE(make_test_file(
      file, {"--format", "float", "--spike", "1.158", "--spike-samples", "6"}, scratch));
  const std::string stream = stream_from(read_file(file), {.declared_data_bytes = 0});
  const LiveRun live = run_live(stream, {"-", "--json"}, scratch, false);
  ASSERT_EQ(live.lines.size(), 3u) << live.run.out;
  for (const Json& line : live.lines) {
    EXPECT_EQ(line.value("overdeviation_samples", 0.0), 6.0) << line;
    EXPECT_EQ(line.value("overdeviation_longest_ms", 0.0), 6.0 / 192.0) << line;
  }
  const LiveRun text = run_live(stream, {"-"}, scratch, false);
  EXPECT_NE(text.run.out.find(", overdeviation 0.003 % (6 samples, longest 0.031 ms)\n2.000 s: "),
            std::string::npos)
      << text.run.out;
  EXPECT_NE(text.run.out.find(", overdeviation 0.002 % (6 samples, longest 0.031 ms)\nfile: "),
            std::string::npos)
      << text.run.out;
  EXPECT_NE(text.run.out.find("\noverdeviation: 0.002 % of the time above 75.00 kHz\n"
                              "overdeviated samples: 6, the longest run 0.031 ms\n"),
            std::string::npos)
      << text.run.out;
}

// The text lines name the 60-s power, say how long the window is before the first full minute,
// and count the samples above 75 kHz. A stream shorter than a minute is not held to the limit.
TEST_F(LiveStreamTest, TextLinesNameTheirFigures) {
  const auto file = scratch / "loud.wav";
  ASSERT_TRUE(make_test_file(file, {"--layout", "tone-power", "--segments", "2:-1,1:2"}, scratch));
  const LiveRun live = run_live(stream_from(read_file(file), {.declared_data_bytes = 0}),
                                {"-", "--power-limit", "0"}, scratch, false);
  EXPECT_EQ(live.run.exit_status, 0) << live.run.err;
  const std::string expected_start = "1.000 s: pilot 19000.00 Hz 9.00 %, peak ";
  EXPECT_EQ(live.run.out.rfind(expected_start, 0), 0u) << live.run.out;
  EXPECT_NE(live.run.out.find(", MPX power -1.00 dBr (whole 1.000 s), highest -1.00 dBr, "
                              "overdeviation 0.000 % (0 samples, longest 0.000 ms)\n2.000 s: "),
            std::string::npos)
      << live.run.out;
  // 2 s at -1 dBr and 1 s at +2 dBr: 10·log10((2·10^-0.1 + 10^0.2)/3) = +0.24 dBr, over 3 s.
  EXPECT_NE(live.run.out.find("MPX power +0.24 dBr (whole 3.000 s), highest +0.24 dBr, "
                              "overdeviation 0.000 % (0 samples, longest 0.000 ms)\n"),
            std::string::npos)
      << live.run.out;
  EXPECT_NE(live.run.out.find("\nfile: standard input\nformat: WAV, 24-bit integer, 192000 Hz, "
                              "2 channels, 3.000 s\ncomposite channel: 2\n"),
            std::string::npos)
      << live.run.out;
  EXPECT_NE(live.run.out.find("\nstream: end of stream, 3 seconds reported\nseconds without a "
                              "pilot: 0\nseconds above the power limit: 0 (60-s power above "
                              "+0.00 dBr; shorter than 60 s, not held to the limit)\nverdict: "
                              "pass\n"),
            std::string::npos)
      << live.run.out;
}

// An interrupt (SIGINT, SIGTERM) in the middle of a second: the second is read to its end, then
// the summary of the seconds seen; the status is the verdict's. At the end of a second it ends
// at once, without waiting for more input.
struct InterruptCase {
  std::string name;
  int signal_number = SIGINT;
  double sent_before_s = 0;  // of the stream, before the signal
  std::size_t seconds = 0;   // lines, and seconds in the summary
};

// The case's name, not its bytes, in gtest's messages.
void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class LiveInterruptTest : public LiveStreamTest,
                          public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(LiveInterruptTest, FinishesTheSecondAndSummarises) {
  const InterruptCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const auto file = scratch / "tone.wav";
  ASSERT_TRUE(make_test_file(file, five_seconds, scratch));
  const std::string wav = read_file(file);
  const std::string stream = stream_from(wav, {.declared_data_bytes = 0});
  const std::size_t second_bytes = 192000 * wav_frame_bytes(wav);
  const auto before = wav_header_bytes + static_cast<std::size_t>(c.sent_before_s * second_bytes);

  LiveProcess process = start_live({"-", "--json"}, scratch);
  ASSERT_TRUE(type_bytes(process, stream.substr(0, before)));
  const std::string last_whole = "\"time_s\": " + std::to_string(static_cast<int>(c.sent_before_s));
  ASSERT_TRUE(wait_for_output(process, last_whole)) << read_file(process.io_dir / "stdout");
  kill(process.pid, c.signal_number);
  // Mid-second, the rest of the second is still read; at a second's end nothing more is needed.
  if (c.seconds > c.sent_before_s) {
    const auto rest = static_cast<std::size_t>((c.seconds - c.sent_before_s) * second_bytes);
    type_bytes(process, stream.substr(before, rest));
  }
  EXPECT_TRUE(exits_while_input_is_open(process));
  // More input after the end is never read.
  type_bytes(process, stream.substr(before));
  const LiveRun live = finish_live(process);
  EXPECT_EQ(live.run.exit_status, 0) << live.run.err;
  ASSERT_EQ(live.lines.size(), c.seconds + 1) << live.run.out;
  const Json& summary = live.lines.back();
  EXPECT_EQ(summary.value("ended_by", ""), "interrupted");
  EXPECT_EQ(summary.value("part_end_s", 0.0), static_cast<double>(c.seconds));
  const auto saved = scratch / "saved.wav";
  write_file(saved, first_frames(wav, c.seconds * 192000));
  expect_same_figures(summary, Json::parse(run_mpxcheck({saved.string(), "--json"}, scratch).out));
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveInterruptTest,
                         ::testing::Values(
                             // Ctrl+C half-way through the third second.
                             InterruptCase{"sigint_mid_second", SIGINT, 2.5, 3},
                             // A service manager stopping it.
                             InterruptCase{"sigterm_mid_second", SIGTERM, 1.5, 2},
                             // Ctrl+C while waiting for the third second: ends at 2 s.
                             InterruptCase{"sigint_between_seconds", SIGINT, 2.0, 2}),
                         [](const auto& info) { return info.param.name; });

// A second interrupt ends the run at once, while the first still waits for its second's end: no
// summary, exit status 2.
TEST_F(LiveStreamTest, SecondInterruptEndsAtOnce) {
  const auto file = scratch / "tone.wav";
  ASSERT_TRUE(make_test_file(file, five_seconds, scratch));
  const std::string stream = stream_from(read_file(file), {.declared_data_bytes = 0});
  LiveProcess process = start_live({"-", "--json"}, scratch);
  ASSERT_TRUE(type_bytes(process, stream.substr(0, wav_header_bytes + 192000 * 6 * 3 / 2)));
  ASSERT_TRUE(wait_for_output(process, "\"time_s\": 1"));
  kill(process.pid, SIGINT);
  std::this_thread::sleep_for(200ms);
  kill(process.pid, SIGINT);
  EXPECT_TRUE(exits_while_input_is_open(process));
  const LiveRun live = finish_live(process);
  EXPECT_EQ(live.run.exit_status, 2);
  EXPECT_EQ(live.run.err, "mpxcheck: stopped at once by a second interrupt\n");
  ASSERT_EQ(live.lines.size(), 1u) << live.run.out;
  EXPECT_EQ(live.lines.front().value("kind", ""), "second");
}

// Started with SIGINT ignored, as a shell starts a script's background job, mpxcheck keeps
// ignoring it and reads the stream to its end.
TEST_F(LiveStreamTest, InterruptIgnoredByTheParentStaysIgnored) {
  const auto file = scratch / "tone.wav";
  ASSERT_TRUE(make_test_file(file, five_seconds, scratch));
  const std::string stream = stream_from(read_file(file), {.declared_data_bytes = 0});
  LiveProcess process = start_live({"-", "--json"}, scratch, true);
  const std::size_t half = wav_header_bytes + 192000 * 6 * 3 / 2;
  ASSERT_TRUE(type_bytes(process, stream.substr(0, half)));
  ASSERT_TRUE(wait_for_output(process, "\"time_s\": 1"));
  kill(process.pid, SIGINT);
  ASSERT_TRUE(type_bytes(process, stream.substr(half)));
  const LiveRun live = finish_live(process);
  EXPECT_EQ(live.run.exit_status, 0) << live.run.err;
  ASSERT_EQ(live.lines.size(), 6u) << live.run.out;
  EXPECT_EQ(live.lines.back().value("ended_by", ""), "end of stream");
}

// What is not a WAV stream mpxcheck reads is refused as soon as its header has come, with the
// reason, while the writer still holds the pipe open.
struct RefusalCase {
  std::string name;
  std::string bytes;
  std::string error;
};

// The case's name, not its bytes, in gtest's messages.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

std::string wav_header_of(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                          std::uint16_t bits) {
  const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
  std::string header = "RIFF\xff\xff\xff\xffWAVEfmt ";
  append_u32(header, 16);
  append_u16(header, tag);
  append_u16(header, channels);
  append_u32(header, rate);
  append_u32(header, rate * block);
  append_u16(header, block);
  append_u16(header, bits);
  header += "data";
  append_u32(header, 0);
  return header;
}

std::vector<RefusalCase> refusal_cases() {
  return {
      // An MP3 stream (its ID3 tag) or any text.
      {"mp3", std::string("ID3\x04\0\0\0\0\0\x0fTIT2", 14),
       "not a WAV stream (no RIFF/RF64 WAVE header)"},
      // sox or arecord left at their default rate.
      {"rate_48k", wav_header_of(1, 2, 48000, 16),
       "sample rate 48000 Hz is below 128000 Hz (the stereo subband reaches 53 kHz)"},
      // A rate beyond any recorder's, which a 32-bit field can still claim: refused as too high,
      // before any buffer is sized by it.
      {"rate_of_4_ghz", wav_header_of(1, 2, 4294967295u, 16),
       "sample rate 4294967295 Hz is above 1536000 Hz, the highest mpxcheck reads"},
      // More channels than any recorder gives, claimed by a header.
      {"channels_8191", wav_header_of(1, 8191, 192000, 16),
       "8191 channels: more than 64, the most mpxcheck reads"},
      // A compressed format (IMA ADPCM).
      {"adpcm", wav_header_of(0x11, 2, 192000, 4), "unsupported sample format (not PCM or float)"},
      // A RIFF file that is no WAVE (an AVI).
      {"avi",
       std::string("RIFF\xff\xff\xff\xff"
                   "AVI LIST",
                   16),
       "not a WAV stream (no RIFF/RF64 WAVE header)"},
  };
}

class LiveRefusalTest : public LiveStreamTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LiveRefusalTest, RefusesAtOnceWithTheReason) {
  const RefusalCase& c = GetParam();
  SCOPED_TRACE(c.name);
  LiveProcess process = start_live({"-"}, scratch);
  ASSERT_TRUE(type_bytes(process, c.bytes));
  EXPECT_TRUE(exits_while_input_is_open(process));
  const LiveRun live = finish_live(process);
  EXPECT_EQ(live.run.exit_status, 2);
  EXPECT_EQ(live.run.err, "mpxcheck: error: standard input: " + c.error + "\n");
  EXPECT_EQ(live.run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Streams, LiveRefusalTest, ::testing::ValuesIn(refusal_cases()),
                         [](const auto& info) { return info.param.name; });

// `mpxcheck - < rec.wav >> rec.wav`: the report would be appended to the recording and read
// back as samples. Refused before anything is read; the recording stays as it was.
TEST_F(LiveStreamTest, RefusesToAppendToTheRecordingItReads) {
  const auto file = scratch / "rec.wav";
  ASSERT_TRUE(make_test_file(file, five_seconds, scratch));
  const std::string before = read_file(file);
  const RunResult run = run_program(
      {"/bin/sh", "-c", "exec \"$0\" - < \"$1\" >> \"$1\"", mpxcheck_exe, file.string()}, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "mpxcheck: error: standard output is the file standard input reads; the report would "
            "overwrite it\n");
  EXPECT_EQ(read_file(file), before);
}

// A standard input left non-blocking by whoever started us (O_NONBLOCK on the pipe): a pause in
// the stream is waited out as with a blocking one, not taken for an error or for its end.
TEST_F(LiveStreamTest, NonBlockingInputWaitsThroughAPause) {
  if (python_exe.empty()) GTEST_SKIP() << "no python3 to start mpxcheck with a non-blocking input";
  const auto file = scratch / "tone.wav";
  ASSERT_TRUE(make_test_file(file, five_seconds, scratch));
  const std::string non_blocking =
      "import fcntl, os, sys; flags = fcntl.fcntl(0, fcntl.F_GETFL); "
      "fcntl.fcntl(0, fcntl.F_SETFL, flags | os.O_NONBLOCK); os.execv(sys.argv[1], sys.argv[1:])";
  const RunResult run = run_program({"/bin/sh", "-c",
                                     "{ head -c 100000 \"$1\"; sleep 1; tail -c +100001 \"$1\"; } "
                                     "| \"$2\" -c \"$3\" \"$0\" - --json",
                                     mpxcheck_exe, file.string(), python_exe, non_blocking},
                                    scratch);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\"kind\": \"multiplex\""), std::string::npos) << run.out;
}

// Standard input left at the terminal: refused with a hint, nothing read.
TEST_F(LiveStreamTest, RefusesATerminal) {
  const RunResult run = run_on_terminal({mpxcheck_exe, "-"}, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("mpxcheck: error: standard input is a terminal: pipe a WAV stream into "
                         "'mpxcheck -', such as 'arecord -D hw:1 -f S24_3LE -r 192000 -c 2 -t "
                         "wav | mpxcheck -'"),
            std::string::npos)
      << run.err;
}

}  // namespace

}  // namespace mpxcheck
