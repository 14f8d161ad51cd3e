// The report over several files and stretches: one line per tone, the table of separation
// against frequency, the correction and the verdict over all, on files of known content written
// by the numpy model (make_mpx.py). The expected separation and correction follow from the
// model's subcarrier phase φ and difference gain g alone: a decoder sees left = 1 + g·cos φ and
// right = 1 - g·cos φ for a Left tone, and the correction is -φ and 1/g.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "test_support.h"

namespace {

constexpr double phase_deg = 3.0;
constexpr double difference_gain = 1.05;

std::string figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string separation_text() {
  const double g = difference_gain * std::cos(phase_deg * std::numbers::pi / 180.0);
  return figure("%.1f dB", 20.0 * std::log10((1.0 + g) / std::abs(1.0 - g)));
}

struct SetCase {
  std::string name;
  std::vector<std::vector<std::string>> files;  // make_mpx.py options, one file each: f0.wav, ...
  std::vector<std::string> options;
  int exit_status = 0;
  std::vector<std::string> present;  // report lines or their starts ("{sep}": the separation)
  std::vector<std::string> absent;   // texts the report must not hold
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> chain_error = {"--phase-deg", "3", "--diff-gain", "1.05"};

std::vector<std::string> with_chain_error(std::vector<std::string> options) {
  options.insert(options.end(), chain_error.begin(), chain_error.end());
  return options;
}

const std::vector<SetCase> set_cases = {
    // A Left tone at 1 kHz and a Right one at 5 kHz: one row each, the correction from 1 kHz.
    {"left_and_right",
     {with_chain_error({"--mode", "L"}), with_chain_error({"--mode", "R", "--tone-hz", "5000"})},
     {},
     0,
     {"tone: f0.wav at 0.250 s: 1000.000 Hz left, separation {sep}, difference gain error "
      "+5.000 %, subcarrier phase 3.000 deg",
      "tone: f1.wav at 0.250 s: 5000.000 Hz right, separation {sep}, difference gain error "
      "+5.000 %, subcarrier phase 3.000 deg",
      "     frequency   left to right   right to left",
      "     1000.0 Hz         {sep}             n/a",
      "     5000.0 Hz             n/a         {sep}",
      "correction at 1000.000 Hz (f0.wav at 0.250 s)",
      "played with: 0.000000 rad, 1.000000 (assumed)", "phase correction: -0.052360 rad",
      "amplitude correction: 0.952381", "Settings: tracks 2 30 2 -0.052360 0.952381",
      "all files: verdict: pass"},
     {}},
    // The same with --reference-hz 4000: the correction comes from the 5 kHz tone.
    {"reference_named",
     {with_chain_error({"--mode", "L"}), with_chain_error({"--mode", "R", "--tone-hz", "5000"})},
     {"--reference-hz", "4000"},
     0,
     {"correction at 5000.000 Hz (f1.wav at 0.250 s)", "phase correction: -0.052360 rad"},
     {}},
    // A separation floor above what the chain reaches: both tones named, exit status 1.
    {"floor_failed",
     {with_chain_error({"--mode", "L"}), with_chain_error({"--mode", "R", "--tone-hz", "5000"})},
     {"--min-separation", "40"},
     1,
     {"all files: verdict: fail (separation left to right {sep} at 1000.000 Hz (f0.wav, 0.250 s) "
      "below 40 dB; separation right to left {sep} at 5000.000 Hz (f1.wav, 0.250 s) below 40 dB)"},
     {}},
    // Both channels and antiphase carry no separation: no table, nothing to correct.
    {"both_and_antiphase",
     {{"--mode", "M"}, {"--mode", "A"}},
     {},
     0,
     {"tone: f0.wav at 0.250 s: 1000.000 Hz both", "tone: f1.wav at 0.250 s: 1000.000 Hz antiphase",
      "correction: n/a (no tone in one channel only)"},
     {"separation against frequency"}},
    // Noise with a pilot, as programme material: steady in level, but no tone.
    {"noise_is_no_tone",
     {{"--layout", "power", "--segments", "3:0"}},
     {},
     0,
     {"correction: n/a (no tone in one channel only)", "verdict: pass"},
     {"tone: f0.wav"}},
    // A set played into one recording with 50 Hz hum throughout: a Left tone, then the
    // calibration stretch (19 kHz and 38 kHz at 30 %). Only the tone is listed.
    {"calibration_stretch_with_hum",
     {{"--layout", "mono", "--hum", "0.005", "--append-calibration", "1.5:0.3:0.3"}},
     {},
     0,
     {"tone: f0.wav at 0.250 s: 1000.000 Hz left", "verdict: pass"},
     {"Hz both", "Hz right", "at 2."}},
    // The same with the pilot alone in the calibration stretch, as a recording of only its
    // 19 kHz channel holds it: the hum under it is no tone either.
    {"pilot_stretch_with_hum",
     {{"--layout", "mono", "--hum", "0.005", "--append-calibration", "1.5:0.3:0"}},
     {},
     0,
     {"tone: f0.wav at 0.250 s: 1000.000 Hz left", "verdict: pass"},
     {"Hz both", "Hz right", "at 2."}},
    // Programme: the report says that there is no steady tone, and gives no tone figures.
    {"programme_says_no_steady_tone",
     {{"--layout", "power", "--segments", "4:0"}},
     {},
     0,
     {"tone: none (no steady tone: programme or noise; tone figures left empty)",
      "separation left to right: n/a", "subcarrier phase: n/a", "verdict: pass"},
     {"tone frequency", "\nleft: ", "tone: f0.wav"}},
    // No pilot: the report says so and still gives power, deviation and overdeviation.
    {"no_pilot_says_so",
     {{"--layout", "power", "--segments", "4:0", "--pilot-level", "0"}},
     {},
     1,
     {"pilot: none found (no 19 kHz pilot: power and deviation measured, nothing decoded)",
      "MPX power: ", "peak deviation: ", "overdeviation: ",
      "verdict: fail (no 19 kHz pilot found)"},
     {"pilot frequency", "cannot"}},
    // Full scale at 88.2 kHz: the pilot's and the peak's share of 75 kHz are named as such.
    {"deviation_scale_named",
     {{"--format", "float", "--audio-share", "0.765306", "--pilot-level", "0.0765306"}},
     {"--deviation-khz", "88.2"},
     0,
     {"pilot injection: 9.000 % of 75 kHz (6.75 kHz)", "peak deviation: ",
      "overdeviation: 0.000 % of the time above 75.00 kHz", "clipping: none", "verdict: pass"},
     {}},
    // A recorder that clipped 108 kHz of tone: said in the report and in the verdict.
    {"clipping_said",
     {{"--mode", "M", "--level", "1.2"}},
     {},
     1,
     {"clipping: the recording clipped: ", "verdict: fail (the recording clipped: "},
     {}},
    // A calibration file holds no tones: its report has no alignment lines.
    {"calibration",
     {{"--layout", "calibration"}},
     {},
     0,
     {"verdict: pass"},
     {"tone: ", "correction"}},
};

class SetReportTest : public ::testing::TestWithParam<SetCase> {
 protected:
  void SetUp() override {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
  }
  ScratchDir scratch;
};

std::string with_separation(std::string text) {
  for (std::size_t at; (at = text.find("{sep}")) != std::string::npos;) {
    text.replace(at, 5, separation_text());
  }
  return text;
}

// True when a line of `text` starts with `start`.
bool has_line_starting(const std::string& text, const std::string& start) {
  std::size_t at = 0;
  while (true) {
    if (text.compare(at, start.size(), start) == 0) return true;
    at = text.find('\n', at);
    if (at == std::string::npos) return false;
    ++at;
  }
}

TEST_P(SetReportTest, TonesTableCorrectionAndVerdict) {
  const SetCase& c = GetParam();
  SCOPED_TRACE(c.name);
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    const auto file = scratch / std::string("f").append(std::to_string(i)).append(".wav");
    ASSERT_TRUE(make_test_file(file, c.files[i], scratch));
    arguments.push_back(file.string());
  }
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const RunResult run = run_mpxcheck(arguments, scratch);
  EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& line : c.present) {
    EXPECT_TRUE(has_line_starting(run.out, with_separation(line)))
        << "missing: " << with_separation(line) << "\nin:\n"
        << run.out;
  }
  for (const std::string& text : c.absent) {
    EXPECT_EQ(run.out.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n"
                                                     << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, SetReportTest, ::testing::ValuesIn(set_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
