// MPX power (ITU-R BS.412) and deviation, measured on files of known power written by
// make_mpx.py: a steady sine, stretches of band-limited noise, a burst beyond full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <sstream>

#include "report_checks.h"

namespace mpxcheck {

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

// make_mpx.py's Mono 1 kHz tone of `audio` (audio share times level) with the pilot of `pilot`,
// at 192 kHz: the composite over the tone's `seconds`, sample by sample (the leads are silent).
std::vector<double> mono_tone_composite(double audio, double pilot, double seconds) {
  std::vector<double> samples(static_cast<std::size_t>(std::llround(seconds * 192000)));
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double t = static_cast<double>(n) / 192000.0;
    samples[n] = audio * std::sin(2 * std::numbers::pi * 1000.0 * t) +
                 pilot * std::sin(2 * std::numbers::pi * 19000.0 * t);
  }
  return samples;
}

double peak_of(const std::vector<double>& samples) {
  double peak = 0;
  for (const double sample : samples) peak = std::max(peak, std::abs(sample));
  return peak;
}

// Percent of `file_samples` that lie above `magnitude`.
double percent_above(const std::vector<double>& samples, double magnitude, double file_samples) {
  std::size_t over = 0;
  for (const double sample : samples) over += std::abs(sample) > magnitude ? 1 : 0;
  return 100.0 * static_cast<double>(over) / file_samples;
}

// The longest run of samples above `magnitude`, in milliseconds at 192 kHz.
double longest_ms_above(const std::vector<double>& samples, double magnitude) {
  std::size_t run = 0;
  std::size_t longest = 0;
  for (const double sample : samples) {
    run = std::abs(sample) > magnitude ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return 1000.0 * static_cast<double>(longest) / 192000.0;
}

// make_mpx.py's Left tone of `tone_hz` at 90 % with the 9 % pilot (its composite channel), at
// 192 kHz, over the tone's `seconds`.
std::vector<double> left_tone_composite(double tone_hz, double seconds) {
  std::vector<double> samples(static_cast<std::size_t>(std::llround(seconds * 192000)));
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double w = 2 * std::numbers::pi * static_cast<double>(n) / 192000.0;
    samples[n] = 0.45 * std::sin(tone_hz * w) * (1.0 + std::sin(38000.0 * w)) +
                 pilot_level * std::sin(19000.0 * w);
  }
  return samples;
}

// The samples of `samples`, scaled by `gain`, at or above `magnitude`.
double count_at_least(const std::vector<double>& samples, double gain, double magnitude) {
  std::size_t count = 0;
  for (const double sample : samples) count += std::abs(gain * sample) >= magnitude ? 1 : 0;
  return static_cast<double>(count);
}

// A recorder that clips holds every sample the model puts at or beyond full scale at the rails
// (dither cannot move one off), and none further below than `codes`: the samples the report
// counts as clipped lie between the two counts, out of a file of `file_samples`.
std::vector<Figure> clipped_between(const std::vector<double>& composite, double gain, double codes,
                                    double file_samples) {
  const double low = count_at_least(composite, gain, 1.0);
  const double high = count_at_least(composite, gain, 1.0 - codes);
  return {near("clipped_samples", 0.5 * (low + high), 0.5 * (high - low) + 0.1),
          near("clipped_percent_of_time", 50.0 * (low + high) / file_samples,
               50.0 * (high - low) / file_samples + 1e-6)};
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
  // A 1.5 s tone in 2 s of file, scaled for full scale = 88.2 kHz: the programme's 90 % and
  // the pilot's 9 % of 75 kHz.
  const double scaled_audio = audio_share * 75.0 / 88.2;
  const double scaled_pilot = pilot_level * 75.0 / 88.2;
  const std::vector<std::string> scaled_tone = {"--mode",        "M",
                                                "--format",      "float",
                                                "--audio-share", std::to_string(scaled_audio),
                                                "--pilot-level", std::to_string(scaled_pilot)};
  const std::vector<double> scaled_composite =
      mono_tone_composite(std::stod(scaled_tone[5]), std::stod(scaled_tone[7]), 1.5);
  // A Mono tone whose composite peaks just below full scale.
  const std::string full_level = std::to_string((1.0 - pilot_level) / audio_share);
  const std::vector<std::string> full_tone = {"--mode", "M",       "--format",
                                              "float",  "--level", full_level};
  const std::vector<double> full_composite =
      mono_tone_composite(audio_share * std::stod(full_level), pilot_level, 1.5);
  // 108 kHz of tone and the pilot, clipped by a 24-bit recorder.
  const std::vector<double> clipped_composite =
      mono_tone_composite(audio_share * 1.2, pilot_level, 1.5);
  std::vector<Figure> clipped_figures =
      clipped_between(clipped_composite, 1.0, 4.0 / 8388608.0, 2.0 * 192000);
  clipped_figures.push_back(at_least("clipped_percent_of_time", 10.0));
  // A Left tone overloading the recorder by 1 dB (its peak at +1 dBFS, as --peak-dbfs scales it),
  // and a 997 Hz one whose peak touches full scale.
  const std::vector<double> left = left_tone_composite(1000.0, 1.5);
  const double one_db = std::pow(10.0, 1.0 / 20.0) / peak_of(left);
  const double two_db = std::pow(10.0, 2.2 / 20.0) / peak_of(left);
  std::vector<Figure> one_db_figures = clipped_between(left, one_db, 4.0 / 8388608.0, 384000);
  one_db_figures.push_back(at_least("clipped_samples", 5000));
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
      // full scale, so the power reads 20*log10(50/75) = -3.52 dB lower; the 9 % pilot of full
      // scale is 4.5 kHz, 6 % of 75 kHz, too weak.
      {"tone_at_50khz_full_scale",
       {"--mode", "M", "--level", zero_dbr_tone_level, "--format", "float", "--seconds", "2",
        "--lead-in", "0", "--lead-out", "0"},
       {"--deviation-khz", "50"},
       {near("mpx_power_max_dbr", 20 * std::log10(50.0 / 75.0), power_limit_db),
        near("pilot_injection_percent", 6.0, 1e-3)},
       1,
       "pilot injection 6.000 % of 75 kHz outside 8 % to 10 %"},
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
       "peak deviation 90.00 kHz (120.000 % of 75 kHz) above 75 kHz"},
      // The 120 % burst with 100 % standing for 60 kHz: 72 kHz of deviation is within 75 kHz,
      // but the file holds samples beyond its own full scale, which a converter clips.
      {"burst_at_60khz_full_scale",
       {"--format", "double", "--burst", "0.1:1.2"},
       {"--deviation-khz", "60"},
       {near("peak_deviation_khz", 72.0, 1e-6), near("peak_deviation_percent", 96.0, 1e-6),
        near("overdeviation_percent_of_time", 0, 0)},
       1,
       "composite peak 120.000 % above 100 %"},
      // Full scale standing for 88.2 kHz: a pilot of 9 % of 75 kHz (6.75 kHz) is 7.653 % of full
      // scale, and passes; the programme's 67.5 kHz is 76.53 %.
      {"pilot_9_percent_at_88k2",
       scaled_tone,
       {"--deviation-khz", "88.2"},
       {near("pilot_injection_percent", 9.0, 1e-3), near("pilot_level_percent", 675.0 / 88.2, 1e-3),
        near("peak_deviation_khz", 88.2 * peak_of(scaled_composite), 1e-3)}},
      // The same file read as if full scale were 75 kHz: the pilot is 7.653 % and fails.
      {"pilot_7_65_percent_at_75k",
       scaled_tone,
       {},
       {near("pilot_injection_percent", 675.0 / 88.2, 1e-3)},
       1,
       "pilot injection 7.653 % of 75 kHz outside 8 % to 10 %"},
      // A Mono tone peaking near full scale, read with full scale at 90 kHz: its peaks of about
      // 90 kHz fail, and the time above 75 kHz counts as overdeviation.
      {"peaks_of_90khz_at_90k",
       full_tone,
       {"--deviation-khz", "90"},
       {near("peak_deviation_khz", 90.0 * peak_of(full_composite), 1e-3),
        near("peak_deviation_percent", 120.0 * peak_of(full_composite), 1e-3),
        near("overdeviation_percent_of_time",
             percent_above(full_composite, 75.0 / 90.0, 2.0 * 192000), 1e-3),
        // Float rounding may move a sample at either end of a run across 75 kHz.
        near("overdeviation_samples",
             percent_above(full_composite, 75.0 / 90.0, 2.0 * 192000) * 2.0 * 192000 / 100.0, 4),
        near("overdeviation_longest_ms", longest_ms_above(full_composite, 75.0 / 90.0),
             2.0 / 192.0)},
       1,
       "peak deviation"},
      // Six samples in a row at 115.8 % (float): a share of the time that rounds to nothing, but
      // six samples over 75 kHz, 0.031 ms long.
      {"six_samples_at_115_8_percent",
       {"--format", "float", "--spike", "1.158", "--spike-samples", "6"},
       {},
       {near("overdeviation_samples", 6, 0), near("overdeviation_longest_ms", 6.0 / 192.0, 1e-9),
        near("overdeviation_percent_of_time", 100.0 * 6.0 / (2.0 * 192000), 1e-9)},
       1,
       "peak deviation 86.85 kHz (115.800 % of 75 kHz) above 75 kHz"},
      // The same file at 75 kHz: within, and never above 75 kHz.
      {"peaks_of_75khz_at_75k",
       full_tone,
       {},
       {near("peak_deviation_khz", 75.0 * peak_of(full_composite), 1e-3),
        near("overdeviation_percent_of_time", 0, 0), near("clipped_percent_of_time", 0, 0)}},
      // A recorder that clipped: 108 kHz + pilot of tone, 24-bit, held at the rails in runs.
      {"clipped_24bit",
       {"--mode", "M", "--level", "1.2", "--format", "pcm24"},
       {},
       clipped_figures,
       1,
       "the recording clipped"},
      // A recorder overloaded by 1 dB: the 38 kHz subcarrier's peaks are a sample wide, so the
      // samples beyond full scale lie at the rails in runs of one, piled up there.
      {"overloaded_1db_24bit",
       {"--peak-dbfs", "1"},
       {},
       one_db_figures,
       1,
       "the recording clipped"},
      // By 2.2 dB, in 16 bits: runs of one and two.
      {"overloaded_2db_16bit",
       {"--peak-dbfs", "2.2", "--format", "pcm16"},
       {},
       clipped_between(left, two_db, 4.0 / 32768.0, 384000),
       1,
       "the recording clipped"},
      // A float recorder holding its samples within +-1.0 (its rails: within a 16-bit code).
      {"overloaded_1db_float",
       {"--peak-dbfs", "1", "--format", "float", "--clip"},
       {},
       clipped_between(left, one_db, 1.0 / 32768.0, 384000),
       1,
       "the recording clipped"},
      // Clean tones whose peaks touch full scale or come within 0.1 dB of it: not clipped.
      {"touching_full_scale_997hz",
       {"--tone-hz", "997", "--peak-dbfs", "0"},
       {},
       {near("clipped_samples", 0, 0), near("clipped_percent_of_time", 0, 0),
        at_least("composite_peak_percent", 99.9999)}},
      {"within_0_1db_of_full_scale_16bit",
       {"--peak-dbfs", "-0.1", "--format", "pcm16"},
       {},
       {near("clipped_samples", 0, 0), at_least("composite_peak_percent", 98.8)}},
      // Programme (noise and the pilot, 9 % once scaled) whose highest peak touches full scale:
      // a lone sample at the rails.
      {"programme_touching_full_scale",
       {"--layout", "power", "--segments", "3:0", "--pilot-level", "0.077", "--peak-dbfs", "0"},
       {},
       {near("clipped_samples", 0, 0), at_least("composite_peak_percent", 99.9999)}},
      // Near full scale (99.5 %) in 16 bits, not clipped: no alarm.
      {"near_full_scale_16bit",
       {"--mode", "M", "--level", std::to_string((0.995 - pilot_level) / audio_share), "--format",
        "pcm16"},
       {},
       {near("clipped_percent_of_time", 0, 0)}},
      // Programme without a pilot: noise of exactly 0 dBr. Power and deviation are measured, the
      // pilot figures are null, and the verdict says why it fails.
      {"no_pilot_programme",
       {"--layout", "power", "--segments", "3:0", "--pilot-level", "0", "--band", "20:53000"},
       {},
       {near("mpx_power_max_dbr", 0.0, power_limit_db), null_figure("pilot_frequency_hz"),
        null_figure("pilot_level_percent"), null_figure("pilot_injection_percent"),
        null_figure("tone_frequency_hz"), at_least("peak_deviation_khz", 40.0),
        near("overdeviation_percent_of_time", 0, 0)},
       1,
       "no 19 kHz pilot found"},
      // The sum channel of a tone file asked for: no pilot in it, but its power is measured:
      // a 1 kHz sine of peak 0.45 over 1.5 s of 2 s.
      {"sum_channel_without_pilot",
       {"--mode", "L"},
       {"--channel", "1"},
       {near("composite_channel", 1, 0), null_figure("pilot_frequency_hz"),
        near("mpx_power_max_dbr",
             10 * std::log10(0.5 * 0.45 * 0.45 * 0.75 / (0.5 * reference_peak * reference_peak)),
             power_limit_db),
        near("peak_deviation_khz", 75.0 * 0.45, 1e-3)},
       1,
       "no 19 kHz pilot found"},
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
  EXPECT_NE(run.out.find("\noverdeviation: 0.000 % of the time above 75.00 kHz\noverdeviated "
                         "samples: 0, the longest run 0.000 ms\nclipping: none\n"),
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

}  // namespace mpxcheck
