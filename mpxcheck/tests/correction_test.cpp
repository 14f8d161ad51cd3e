// The Settings correction and the best reachable separation, against the numpy model of a stereo
// chain (stereo_chain.py predict): the model says what a decoder makes of a Left and a Right tone
// that went through the chain with given Settings corrections, independently of the code under
// test.
#include "analysis/alignment/correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "chain_model.h"
#include "formats/settings_text.h"

namespace mpxcheck {

namespace {

// A correction computed from exact measurements leaves only the six printed decimals' error:
// crosstalk far below this.
constexpr double corrected_separation_db = 100.0;
// The model searches corrections on a grid of 0.005 degrees and 0.005 %, and its chain tilts the
// sidebands' gains a little, which the best correction on that grid uses: agreement to 0.05 dB.
constexpr double best_limit_db = 0.05;
constexpr double turn_limit_deg = 1e-9;
constexpr double ceiling_db = 200.0;
// The model's separations at the printed line against the correction's prediction of them: both
// evaluate the same chain, so they agree but for rounding.
constexpr double predicted_limit_db = 0.01;
// A prediction that high is held only by the six printed decimals and the double's rounding.
constexpr double held_by_rounding_db = 100.0;

struct ChainCase {
  std::string name;
  std::vector<std::string> chain;  // stereo_chain.py options
  double tone_hz = 1000;
  SubcarrierTrim played;
  bool leak_noted = false;  // a Left and a Right tone disagree by more than a correction undoes
};

void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ChainCase> chain_cases = {
    // Subcarrier 5 degrees early, difference signal 7 % strong, response falling 3 % per 15 kHz.
    {"phase_and_gain", {"--phase-deg", "5", "--gain", "1.07", "--tilt", "-0.03"}, 1000, {}},
    // The other signs, at 400 Hz.
    {"late_and_weak", {"--phase-deg", "-8", "--gain", "0.9"}, 400, {}},
    // Files already made with corrections: the new ones build on them.
    {"played_with_corrections", {"--phase-deg", "4", "--gain", "1.05"}, 1000, {0.03, 0.98}},
    // Tens of degrees off, as some live chains are.
    {"large_turn", {"--phase-deg", "40", "--gain", "0.95"}, 1000, {-0.2, 1.0}},
    // Difference path 5 us late: 1.8 degrees of turn at 1 kHz that no correction undoes.
    {"delayed_difference",
     {"--phase-deg", "5", "--gain", "1.07", "--tilt", "-0.03", "--delay-us", "5"},
     1000,
     {}},
    // The same chain at 5 kHz: 9 degrees of turn.
    {"delayed_difference_5khz", {"--phase-deg", "-3", "--delay-us", "5"}, 5000, {0.01, 1.1}},
};

// Chains that put some of the sum signal onto the subcarrier: a Left and a Right tone measure
// different errors, and no one correction cancels both.
const std::vector<ChainCase> leak_cases = {
    // 0.4 % of the sum in phase, difference 1.2 % strong: the Left tone reads +1.6 %, the Right
    // +0.8 %. The Left tone's correction alone gives 85 dB left to right and 47.9 dB right to
    // left; the one between them 53.9 dB both ways.
    {"sum_in_phase", {"--gain", "1.012", "--leak", "0.004"}, 1000, {}, true},
    // In quadrature it turns the two tones' phases apart (±0.24 deg) and decodes to nothing.
    {"sum_in_quadrature", {"--gain", "0.97", "--leak-quadrature", "0.004"}, 1000, {}, false},
    // Both, through a chain with a delay (2.7 deg of turn at 1.5 kHz) and tilt, on files
    // already made with corrections.
    {"sum_leak_and_delay",
     {"--phase-deg", "-6", "--gain", "0.95", "--tilt", "-0.03", "--delay-us", "5", "--leak",
      "-0.002", "--leak-quadrature", "0.003"},
     1500,
     {0.04, 1.02},
     true},
};

std::vector<ChainCase> every_chain() {
  std::vector<ChainCase> all = chain_cases;
  all.insert(all.end(), leak_cases.begin(), leak_cases.end());
  return all;
}

class CorrectionTest : public ::testing::TestWithParam<ChainCase> {
 protected:
  void SetUp() override {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to run the chain model";
  }

  // What the model predicts for files made with `trim`.
  Json predict(const ChainCase& c, const SubcarrierTrim& trim) {
    return predict_chain(c.chain, c.tone_hz, trim, scratch);
  }

  ScratchDir scratch;
};

std::complex<double> phasor(const Json& report, const char* key) {
  const Json* node = member(report, key);
  const bool is_pair = node != nullptr && node->is_array() && node->size() == 2 &&
                       (*node)[0].is_number() && (*node)[1].is_number();
  EXPECT_TRUE(is_pair) << key;
  if (!is_pair) return {NAN, NAN};
  return {(*node)[0].get<double>(), (*node)[1].get<double>()};
}

TEST_P(CorrectionTest, CorrectedTrimReachesTheBestSeparation) {
  const ChainCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const Json before = predict(c, c.played);
  const ChainError error{number_at(before, "subcarrier_phase_deg"),
                         number_at(before, "difference_gain_error_percent")};
  const SubcarrierTrim trim = corrected_trim(c.played, error);
  EXPECT_LE(std::abs(trim.phase_correction_rad), std::numbers::pi);

  const Json after = predict(c, trim);
  const double lag_deg = number_at(before, "difference_lag_deg");
  if (lag_deg == 0) {
    EXPECT_GE(number_at(after, "separation_db"), corrected_separation_db);
  } else {
    EXPECT_NEAR(number_at(after, "separation_db"), best_separation_db(-lag_deg, ceiling_db),
                best_limit_db);
    EXPECT_NEAR(number_at(before, "best_separation_db"), best_separation_db(-lag_deg, ceiling_db),
                best_limit_db);
  }
  // The envelope's turn is found in the sidebands whatever the carrier's error.
  EXPECT_NEAR(
      envelope_turn_deg(phasor(before, "sum"), phasor(before, "upper"), phasor(before, "lower")),
      -lag_deg, turn_limit_deg);
}

INSTANTIATE_TEST_SUITE_P(Chains, CorrectionTest, ::testing::ValuesIn(chain_cases),
                         [](const auto& info) { return info.param.name; });

// A tone of the model's as the analysis measures it: its side and its two sideband shares.
ToneStretch model_tone(const Json& report, const char* shares, char side) {
  ToneStretch tone;
  tone.played_mode = side;
  tone.driven = side == 'L' ? Driven::left : Driven::right;
  const Json* pair = member(report, shares);
  EXPECT_TRUE(pair != nullptr && pair->is_array() && pair->size() == 2) << shares;
  if (pair == nullptr || !pair->is_array() || pair->size() != 2) return tone;
  tone.measurement.upper_difference_per_sum = {(*pair)[0][0].get<double>(),
                                               (*pair)[0][1].get<double>()};
  tone.measurement.lower_difference_per_sum = {(*pair)[1][0].get<double>(),
                                               (*pair)[1][1].get<double>()};
  return tone;
}

class BothTonesTest : public CorrectionTest {};

// The correction over a Left and a Right tone: the separation it predicts each way is what the
// model gives with the printed line, and its worse direction is the best any one correction
// reaches for both (the model searches them all).
TEST_P(BothTonesTest, PredictsEachWayAndReachesTheBestCompromise) {
  const ChainCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const Json before = predict(c, c.played);
  // The Right tone first: the correction takes them in any order.
  const std::vector<ToneStretch> tones = {model_tone(before, "right_shares", 'R'),
                                          model_tone(before, "left_shares", 'L')};
  PlayedSettings played;
  played.trim = c.played;
  played.values.subcarrier_phase_correction = c.played.phase_correction_rad;
  played.values.subcarrier_amplitude_correction = c.played.amplitude_correction;
  const Correction correction = make_correction(tones, 0, 1, played, std::nullopt);
  ASSERT_EQ(correction.other_tone, std::optional<std::size_t>(1));
  ASSERT_TRUE(correction.best_separation_left_to_right_db.has_value());
  ASSERT_TRUE(correction.best_separation_right_to_left_db.has_value());
  ASSERT_TRUE(correction.best_separation_db.has_value());
  EXPECT_EQ(correction.leak_limits, c.leak_noted);

  const SubcarrierTrim printed = {mpx::correction_as_printed(correction.trim.phase_correction_rad),
                                  mpx::correction_as_printed(correction.trim.amplitude_correction)};
  const Json after = predict(c, printed);
  const double predicted[] = {*correction.best_separation_left_to_right_db,
                              *correction.best_separation_right_to_left_db};
  const double modelled[] = {number_at(after, "separation_left_to_right_db"),
                             number_at(after, "separation_right_to_left_db")};
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "left to right" : "right to left");
    if (predicted[way] >= held_by_rounding_db) {
      EXPECT_GE(modelled[way], held_by_rounding_db);
    } else {
      EXPECT_NEAR(predicted[way], modelled[way], predicted_limit_db);
    }
  }
  EXPECT_DOUBLE_EQ(*correction.best_separation_db, std::min(predicted[0], predicted[1]));
  const double best = number_at(before, "best_worse_separation_db");
  std::printf("[ %s ] predicted %.3f / %.3f dB, modelled %.3f / %.3f dB, best of any %.3f dB\n",
              c.name.c_str(), predicted[0], predicted[1], modelled[0], modelled[1], best);
  if (best < held_by_rounding_db) {
    EXPECT_NEAR(*correction.best_separation_db, best, best_limit_db);
  } else {
    EXPECT_GE(*correction.best_separation_db, held_by_rounding_db);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, BothTonesTest, ::testing::ValuesIn(every_chain()),
                         [](const auto& info) { return info.param.name; });

TEST(CorrectedTrim, KeepsThePhaseWithinAHalfTurn) {
  struct Row {
    const char* name;
    SubcarrierTrim played;
    ChainError error;
    SubcarrierTrim expected;
  };
  const Row rows[] = {
      // 3.1 rad + 5 deg = 3.18727 rad, the same as 3.18727 - 2 pi.
      {"past_half_turn", {3.1, 1.0}, {-5.0, 0.0}, {-3.095919, 1.0}},
      // -3.1 rad - 5 deg comes round the other way.
      {"before_minus_half_turn", {-3.1, 1.0}, {5.0, 0.0}, {3.095919, 1.0}},
      // Gain errors divide: 1.2 / 1.25 = 0.96.
      {"gain", {0.0, 1.2}, {0.0, 25.0}, {0.0, 0.96}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SubcarrierTrim trim = corrected_trim(row.played, row.error);
    EXPECT_NEAR(trim.phase_correction_rad, row.expected.phase_correction_rad, 1e-6);
    EXPECT_NEAR(trim.amplitude_correction, row.expected.amplitude_correction, 1e-12);
  }
}

TEST(BestSeparation, FollowsTheHalfTurn) {
  struct Row {
    const char* name;
    double turn_deg;
    double separation_db;
  };
  const Row rows[] = {
      // No turn: only the ceiling limits it.
      {"none", 0.0, ceiling_db},
      // cot(0.9 deg) = 63.66: 36.08 dB; the sign of the turn does not matter.
      {"lag_1.8deg", -1.8, 36.077},
      {"lead_1.8deg", 1.8, 36.077},
      // A quarter turn: left and right equally loud.
      {"quarter", 90.0, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(best_separation_db(row.turn_deg, ceiling_db), row.separation_db, 0.001);
  }
}

}  // namespace

}  // namespace mpxcheck
