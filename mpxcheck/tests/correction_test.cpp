// The Settings correction and the best reachable separation, against the numpy model of a stereo
// chain (stereo_chain.py predict): the model says what a decoder makes of a Left tone that went
// through the chain with given Settings corrections, independently of the code under test.
#include "analysis/alignment/correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "chain_model.h"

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

struct ChainCase {
  std::string name;
  std::vector<std::string> chain;  // stereo_chain.py options
  double tone_hz = 1000;
  SubcarrierTrim played;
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
