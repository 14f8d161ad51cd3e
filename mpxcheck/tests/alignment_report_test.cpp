// The report over several files and stretches: one line per tone, the table of separation
// against frequency, the correction and the verdict over all, on files of known content written
// by the numpy model (make_mpx.py). The expected separation and correction follow from the
// model's subcarrier phase φ and difference gain g alone: a decoder sees left = 1 + g·cos φ and
// right = 1 - g·cos φ for a Left tone, and the correction is -φ and 1/g.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "test_support.h"

namespace mpxcheck {

namespace {

constexpr double phase_deg = 3.0;
constexpr double difference_gain = 1.05;

std::string figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The separation of a one-sided tone through a chain that turns the subcarrier by `phase_deg`
// and scales the difference signal by `gain`.
double separation_db(double phase, double gain) {
  const double g = gain * std::cos(phase * std::numbers::pi / 180.0);
  return 20.0 * std::log10((1.0 + g) / std::abs(1.0 - g));
}

std::string separation_text() {
  return figure("%.1f dB", separation_db(phase_deg, difference_gain));
}

// A second chain, as after a correction that left some error: 39.8 dB ("{sep2}").
constexpr double after_phase_deg = 1.0;
constexpr double after_gain = 0.98;

struct SetCase {
  std::string name;
  std::vector<std::vector<std::string>> files;  // make_mpx.py options, one file each: f0.wav, ...
  std::vector<std::string> options;
  int exit_status = 0;
  std::vector<std::string> present;  // report lines or their starts ("{sep}": the separation)
  std::vector<std::string> absent;   // texts the report must not hold
  // The files played back to back into one recording, rec.wav, through a chain without error
  // (stereo_chain.py), which mpxcheck reads instead of them.
  bool joined = false;
  std::string error = {};  // what standard error holds after the folder; empty: nothing
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> chain_error = {"--phase-deg", "3", "--diff-gain", "1.05"};

std::vector<std::string> with_chain_error(std::vector<std::string> options) {
  options.insert(options.end(), chain_error.begin(), chain_error.end());
  return options;
}

std::vector<std::string> after_correction(std::vector<std::string> options) {
  options.insert(options.end(), {"--phase-deg", "1", "--diff-gain", "0.98"});
  return options;
}

// A set of a Left and a Right tone at 1 kHz, played through the chain and, after a correction,
// again: each file 2 s, the tones from 0.25 s to 1.75 s of it.
const std::vector<std::vector<std::string>> set_played_twice = {
    with_chain_error({"--mode", "L"}), with_chain_error({"--mode", "R"}),
    after_correction({"--mode", "L"}), after_correction({"--mode", "R"})};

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
    // Two recordings of a Left tone at 1 kHz, before and after a correction: one column each,
    // headed by its file.
    {"two_recordings_two_columns",
     {with_chain_error({"--mode", "L"}), after_correction({"--mode", "L"})},
     {},
     0,
     {"                                        f0.wav                          f1.wav",
      "     frequency   left to right   right to left   left to right   right to left",
      "     1000.0 Hz         {sep}             n/a         {sep2}             n/a"},
     {}},
    // The set played twice into one recording: one column per take, headed by where it starts.
    {"one_recording_two_takes",
     set_played_twice,
     {},
     0,
     {"                          rec.wav from 0.250 s            rec.wav from 4.250 s",
      "     frequency   left to right   right to left   left to right   right to left",
      "     1000.0 Hz         {sep}         {sep}         {sep2}         {sep2}"},
     {},
     true},
    // --start at the second take: its tones alone, at their times in the file, in one column,
    // and the correction from its Left and Right tone; the part named in the report.
    {"start_at_second_take",
     set_played_twice,
     {"--start", "4"},
     0,
     {"part: 4.000 s to 8.000 s of the file (--start, --end)", "analysed: 4.",
      "tone: rec.wav at 4.250 s: 1000.000 Hz left, separation {sep2}",
      "tone: rec.wav at 6.250 s: 1000.000 Hz right, separation {sep2}",
      "     frequency   left to right   right to left",
      "     1000.0 Hz         {sep2}         {sep2}",
      "correction at 1000.000 Hz (left: rec.wav at 4.250 s, right: rec.wav at 6.250 s)"},
     {"at 0.250 s", "at 2.250 s", "from 4.250 s", "(whole file"},
     true},
    // --end before the second take: the first take alone.
    {"end_before_second_take",
     set_played_twice,
     {"--end=4"},
     0,
     {"part: 0.000 s to 4.000 s of the file (--start, --end)",
      "tone: rec.wav at 0.250 s: 1000.000 Hz left, separation {sep}",
      "     1000.0 Hz         {sep}         {sep}"},
     {"at 4.250 s", "at 6.250 s"},
     true},
    // A part that does not lie within the 8-s recording: nothing is measured.
    {"start_beyond_the_end",
     set_played_twice,
     {"--start", "8"},
     2,
     {},
     {"verdict"},
     true,
     "rec.wav: --start 8 s is not before the end of the file (8.000 s)\n"},
    {"end_beyond_the_end",
     set_played_twice,
     {"--start", "1", "--end", "8.5"},
     2,
     {},
     {"verdict"},
     true,
     "rec.wav: --end 8.5 s lies beyond the end of the file (8.000 s)\n"},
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
  for (std::size_t at; (at = text.find("{sep2}")) != std::string::npos;) {
    text.replace(at, 6, figure("%.1f dB", separation_db(after_phase_deg, after_gain)));
  }
  for (std::size_t at; (at = text.find("{sep}")) != std::string::npos;) {
    text.replace(at, 5, separation_text());
  }
  return text;
}

// The files played back to back into `recording` through an ideal chain.
bool join_files(const std::vector<std::filesystem::path>& files,
                const std::filesystem::path& recording, const ScratchDir& folder) {
  std::vector<std::string> arguments = {
      python_exe,
      (std::filesystem::path(make_mpx_script).parent_path() / "stereo_chain.py").string(), "pass",
      "--out", recording.string()};
  for (const auto& file : files) arguments.push_back(file.string());
  const RunResult run = run_program(arguments, folder);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.exit_status == 0;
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
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    files.push_back(scratch / std::string("f").append(std::to_string(i)).append(".wav"));
    ASSERT_TRUE(make_test_file(files.back(), c.files[i], scratch));
  }
  if (c.joined) {
    ASSERT_TRUE(join_files(files, scratch / "rec.wav", scratch));
    files = {scratch / "rec.wav"};
  }
  std::vector<std::string> arguments;
  for (const auto& file : files) arguments.push_back(file.string());
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const RunResult run = run_mpxcheck(arguments, scratch);
  EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
  if (c.error.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.err, "mpxcheck: error: " + (scratch / c.error).string());
    EXPECT_EQ(run.out, "");
  }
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

// rec.wav: the set played twice, recorded as one file.
bool record_set_played_twice(const ScratchDir& scratch) {
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 0; i < set_played_twice.size(); ++i) {
    files.push_back(scratch / std::string("f").append(std::to_string(i)).append(".wav"));
    if (!make_test_file(files.back(), set_played_twice[i], scratch)) return false;
  }
  return join_files(files, scratch / "rec.wav", scratch);
}

// The set played twice into one recording, measured as JSON and drawn: the table's two columns
// hold each take's separations as the model gives them, each in a line of its own in the plot.
TEST_F(SetReportTest, TwoTakesInTheJsonTableAndThePlot) {
  ASSERT_TRUE(record_set_played_twice(scratch));
  const auto svg = scratch / "separation.svg";
  const RunResult run = run_mpxcheck(
      {(scratch / "rec.wav").string(), "--json", "--plot-separation", svg.string()}, scratch);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Json report = Json::parse(run.out);
  const Json* table = member(report, "separation_table");
  ASSERT_TRUE(table != nullptr && member(*table, "columns") != nullptr && member(*table, "rows"));
  const Json& columns = table->at("columns");
  ASSERT_EQ(columns.size(), 2u);
  const double take_starts_s[] = {0.25, 4.25};
  const double expected_db[] = {separation_db(phase_deg, difference_gain),
                                separation_db(after_phase_deg, after_gain)};
  for (std::size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(columns[c].at("file").get<std::string>(), "rec.wav");
    EXPECT_NEAR(columns[c].at("take_start_s").get<double>(), take_starts_s[c], 0.06);
  }
  const Json& rows = table->at("rows");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(rows[0].at("frequency_hz").get<double>(), 1000.0, 0.01);
  for (const char* direction : {"left_to_right_db", "right_to_left_db"}) {
    const Json& cells = rows[0].at(direction);
    ASSERT_EQ(cells.size(), 2u) << direction;
    for (std::size_t c = 0; c < 2; ++c) {
      EXPECT_NEAR(cells[c].get<double>(), expected_db[c], 0.05) << direction << " column " << c;
    }
  }

  const std::string plot = read_file(svg);
  for (const char* group : {"left-to-right column-1", "right-to-left column-1",
                            "left-to-right column-2", "right-to-left column-2"}) {
    EXPECT_NE(plot.find(std::string("<g class=\"") + group + "\">"), std::string::npos) << group;
  }
  EXPECT_NE(plot.find(">rec.wav from 0.250 s (solid"), std::string::npos);
  EXPECT_NE(plot.find(">rec.wav from 4.250 s (solid"), std::string::npos);
}

// --start and --end: the JSON names the part, the spectrum plot's title where in the file its
// spectrum was taken, and the power plot's time axis where it starts.
TEST_F(SetReportTest, PartNamedInJsonAndPlots) {
  ASSERT_TRUE(record_set_played_twice(scratch));
  const auto spectrum = scratch / "spectrum.svg";
  const auto power = scratch / "power.svg";
  const RunResult run =
      run_mpxcheck({(scratch / "rec.wav").string(), "--json", "--start", "6", "--end", "7.9",
                    "--plot", spectrum.string(), "--plot-power", power.string()},
                   scratch);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Json report = Json::parse(run.out);
  EXPECT_EQ(report.at("part_start_s").get<double>(), 6.0);
  EXPECT_EQ(report.at("part_end_s").get<double>(), 7.9);
  // The Right tone of the second take, measured within the part.
  EXPECT_GE(report.at("analysed_start_s").get<double>(), 6.0);
  EXPECT_LE(report.at("analysed_end_s").get<double>(), 7.9);
  EXPECT_NEAR(report.at("separation_right_to_left_db").get<double>(),
              separation_db(after_phase_deg, after_gain), 0.05);
  const std::string title = "rec.wav, channel 1, " +
                            figure("%.3f s", report.at("analysed_start_s").get<double>()) + " to " +
                            figure("%.3f s", report.at("analysed_end_s").get<double>()) + " (";
  EXPECT_NE(read_file(spectrum).find(">" + title), std::string::npos) << title;
  const std::string power_plot = read_file(power);
  EXPECT_NE(power_plot.find(", 6.000 s to 7.900 s<"), std::string::npos);
  EXPECT_NE(power_plot.find(">time from 6.000 s (s)<"), std::string::npos);

  // Without a part, the part is the whole file.
  const RunResult whole = run_mpxcheck({(scratch / "rec.wav").string(), "--json"}, scratch);
  const Json whole_report = Json::parse(whole.out);
  EXPECT_EQ(whole_report.at("part_start_s").get<double>(), 0.0);
  EXPECT_EQ(whole_report.at("part_end_s").get<double>(), 8.0);
}

}  // namespace

}  // namespace mpxcheck
