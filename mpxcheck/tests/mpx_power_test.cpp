// MPX power (ITU-R BS.412) and deviation, measured on files of known power written by
// make_mpx.py: a steady sine, stretches of band-limited noise, a burst beyond full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <sstream>

#include "report_checks.h"

namespace {

// 0 dBr: the mean square of a sine of peak 19/75 of full scale.
constexpr double reference_peak = 19.0 / 75.0;
constexpr double pilot_level = 0.09;
constexpr double audio_share = 0.9;

// Powers are exact by construction (integer numbers of cycles, or noise scaled to its stretch's
// exact mean square); what remains is quantisation: float32 rounding (1e-7 relative) or, in the
// 8-bit noise files, dither and rounding noise of LSB^2/4 = 1.5e-5 against at least 0.016 of
// signal power, 0.004 dB. The limit is that with margin: 0.01 dB.
constexpr double power_limit_db = 0.01;

// The mean square of `seconds` at each dBr, in order: what a window holding them reads.
double mixed_dbr(std::initializer_list<std::pair<double, double>> seconds_and_dbr) {
  double energy = 0;
  double total = 0;
  for (const auto& [seconds, level_dbr] : seconds_and_dbr) {
    energy += seconds * std::pow(10.0, level_dbr / 10.0);
    total += seconds;
  }
  return 10.0 * std::log10(energy / total);
}

// A Mono tone whose composite, with the 9 % pilot, has exactly the power of the 0 dBr sine.
const std::string zero_dbr_tone_level = std::to_string(
    std::sqrt(reference_peak * reference_peak - pilot_level * pilot_level) / audio_share);

// Three stretches of noise, the loudest minute in the middle, 8-bit at 128 kHz: 110 s in 14 MB.
const std::vector<std::string> noise_options = {
    "--layout", "power", "--rate", "128000", "--format", "pcm8", "--segments", "20:-6,60:-2,30:-4"};

// Samples of a sine of `peak` at 1 kHz, 192 kHz, over `seconds`, beyond full scale.
std::size_t samples_over_full_scale(double seconds, double peak) {
  std::size_t over = 0;
  const auto count = static_cast<std::size_t>(std::llround(seconds * 192000));
  for (std::size_t n = 0; n < count; ++n) {
    const double sample =
        peak * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(n) / 192000.0);
    if (std::abs(sample) > 1.0) ++over;
  }
  return over;
}

struct PowerCase {
  std::string name;
  std::vector<std::string> generator_options;
  std::vector<std::string> arguments;  // for mpxcheck, after the file and --json
  std::vector<Figure> figures;
  int exit_status = 0;
  std::string failure = "";  // part of the verdict's failures, when it fails
};

void PrintTo(const PowerCase& c, std::ostream* out) { *out << c.name; }

std::vector<PowerCase> power_cases() {
  const double burst_share =
      100.0 * static_cast<double>(samples_over_full_scale(0.1, 1.2)) / (2.1 * 192000);
  return {
      // A steady tone at 0 dBr (pilot included), 2 s: shorter than a minute, so the whole file
      // is one window.
      {"tone_at_0dbr",
       {"--mode", "M", "--level", zero_dbr_tone_level, "--format", "float", "--seconds", "2",
        "--lead-in", "0", "--lead-out", "0"},
       {},
       {near("mpx_power_max_dbr", 0.0, power_limit_db), near("mpx_power_window_s", 2.0, 1e-9),
        near("mpx_power_max_start_s", 0, 0), near("overdeviation_percent_of_time", 0, 0)}},
      // The same file with 100 % standing for 50 kHz: the 19 kHz reference is a larger part of
      // full scale, so the power reads 20*log10(50/75) = -3.52 dB lower.
      {"tone_at_50khz_full_scale",
       {"--mode", "M", "--level", zero_dbr_tone_level, "--format", "float", "--seconds", "2",
        "--lead-in", "0", "--lead-out", "0"},
       {"--deviation-khz", "50"},
       {near("mpx_power_max_dbr", 20 * std::log10(50.0 / 75.0), power_limit_db)}},
      // Noise at -6, -2 and -4 dBr for 20, 60 and 30 s: the loudest window is the middle minute.
      {"noise_loudest_minute",
       noise_options,
       {},
       {near("mpx_power_max_dbr", -2.0, power_limit_db), near("mpx_power_max_start_s", 20, 0),
        near("mpx_power_window_s", 60, 0)}},
      // The same against a limit of -3 dBr: out of tolerance.
      {"noise_over_power_limit",
       noise_options,
       {"--power-limit", "-3"},
       {near("mpx_power_max_dbr", -2.0, power_limit_db)},
       1,
       "MPX power -2.00 dBr above the limit of -3.00 dBr"},
      // And against 0 dBr: within it.
      {"noise_within_power_limit",
       noise_options,
       {"--power-limit", "0"},
       {near("mpx_power_max_dbr", -2.0, power_limit_db)}},
      // A 0.1 s burst of a 1 kHz sine at 120 % after 1.5 s of tone (64-bit float): peak
      // deviation 1.2 * 75 kHz, and the burst's samples beyond full scale, of all 2.1 s.
      {"burst_at_120_percent",
       {"--format", "double", "--burst", "0.1:1.2", "--lead-in", "0.25", "--lead-out", "0.25"},
       {},
       {near("peak_deviation_khz", 90.0, 1e-6),
        near("overdeviation_percent_of_time", burst_share, 1e-7)},
       1,
       "composite peak 120.000 % above 100 %"},
      // The same burst with 100 % standing for 60 kHz.
      {"burst_at_60khz_full_scale",
       {"--format", "double", "--burst", "0.1:1.2"},
       {"--deviation-khz", "60"},
       {near("peak_deviation_khz", 72.0, 1e-6)},
       1},
  };
}

class MpxPowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
    if (!scratch.size_limited()) {
      GTEST_SKIP() << "cannot mount a size-limited tmpfs for the 14 MB noise file";
    }
  }
  ScratchDir scratch;
};

class MpxPowerCaseTest : public MpxPowerTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(MpxPowerCaseTest, ReadsTheKnownPower) {
  const PowerCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const auto file = scratch / (c.name + ".wav");
  ASSERT_TRUE(make_test_file(file, c.generator_options, scratch));
  std::vector<std::string> arguments = {file.string(), "--json"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const RunResult run = run_mpxcheck(arguments, scratch);
  EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
  const std::optional<JsonObject> report = parse_flat_json(run.out);
  ASSERT_TRUE(report.has_value()) << run.out;
  expect_figures(*report, c.figures);
  if (!c.failure.empty()) {
    EXPECT_NE(run.out.find(c.failure), std::string::npos) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, MpxPowerCaseTest, ::testing::ValuesIn(power_cases()),
                         [](const auto& info) { return info.param.name; });

// One value per window step: 110 s give 51 windows a second apart, and each reads the mix of
// the stretches it covers.
TEST_F(MpxPowerTest, SeriesHasOneValuePerSecondOfWindowStart) {
  const auto file = scratch / "noise.wav";
  ASSERT_TRUE(make_test_file(file, noise_options, scratch));
  const RunResult run = run_mpxcheck({file.string(), "--json"}, scratch);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::smatch series = [&] {
    std::smatch m;
    std::regex_search(run.out, m, std::regex("\"mpx_power_series_dbr\": \\[([^\\]]*)\\]"));
    return m;
  }();
  ASSERT_FALSE(series.empty()) << run.out;
  std::vector<double> values;
  std::istringstream in(series[1].str());
  for (std::string item; std::getline(in, item, ',');) values.push_back(std::stod(item));
  ASSERT_EQ(values.size(), 51u);
  struct Window {
    std::size_t start_s;
    double expected_dbr;
  };
  for (const Window w :
       {Window{0, mixed_dbr({{20, -6}, {40, -2}})}, Window{10, mixed_dbr({{10, -6}, {50, -2}})},
        Window{20, -2.0}, Window{35, mixed_dbr({{45, -2}, {15, -4}})},
        Window{50, mixed_dbr({{30, -2}, {30, -4}})}}) {
    SCOPED_TRACE(w.start_s);
    EXPECT_NEAR(values[w.start_s], w.expected_dbr, power_limit_db);
  }
}

// The text report says how the power was taken.
TEST_F(MpxPowerTest, TextReportNamesTheWindow) {
  const auto file = scratch / "tone.wav";
  ASSERT_TRUE(make_test_file(file,
                             {"--mode", "M", "--level", zero_dbr_tone_level, "--seconds", "2",
                              "--lead-in", "0", "--lead-out", "0"},
                             scratch));
  const RunResult run = run_mpxcheck({file.string()}, scratch);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Dither leaves the 24-bit file's power a hair either side of 0 dBr.
  EXPECT_TRUE(std::regex_search(
      run.out,
      std::regex("\nMPX power: [-+]0\\.00 dBr \\(whole file, 2\\.000 s: shorter than 60 s\\)\n")))
      << run.out;
  EXPECT_NE(run.out.find("\noverdeviation: 0.000 % of the time above 75.00 kHz\n"),
            std::string::npos)
      << run.out;
}

// The power plot: well-formed, and its power line peaks at the loudest minute's middle (50 s)
// at -2 dBr, with the limit line where it was asked for.
TEST_F(MpxPowerTest, PowerPlotShowsTheLoudestMinute) {
  if (xmllint_exe.empty()) GTEST_SKIP() << "xmllint (libxml2-utils) missing";
  const auto file = scratch / "noise.wav";
  ASSERT_TRUE(make_test_file(file, noise_options, scratch));
  const auto svg = scratch / "power.svg";
  const RunResult run =
      run_mpxcheck({file.string(), "--plot-power", svg.string(), "--power-limit", "-1.5"}, scratch);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run_program({xmllint_exe, "--noout", svg.string()}, scratch).exit_status, 0);
  const std::string text = read_file(svg);
  EXPECT_NE(text.find("limit -1.50 dBr"), std::string::npos);
  std::smatch power;
  ASSERT_TRUE(
      std::regex_search(text, power, std::regex("class=\"power\"[^>]*points=\"([^\"]*)\"")));
  std::istringstream in(power[1].str());
  std::vector<std::pair<double, double>> points;
  double x = 0;
  double y = 0;
  char comma = 0;
  while (in >> x >> comma >> y) points.emplace_back(x, y);
  ASSERT_EQ(points.size(), 51u);
  // The highest point (smallest y) is the 21st window, centred at 50 s.
  const auto top = std::min_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
    return a.second < b.second;
  });
  EXPECT_EQ(top - points.begin(), 20);
}

}  // namespace
