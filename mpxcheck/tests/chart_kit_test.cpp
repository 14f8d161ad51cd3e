// The chart kit's arithmetic: where a value lands in pixels, and the grid steps the axes take.
#include "reporting/chart_kit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mpxcheck {

namespace {

struct ScaleCase {
  const char* name;
  ChartScale scale;
  double value = 0;
  double expected_px = 0;
};

const ScaleCase scale_cases[] = {
    // Frequency across the spectrum's frame: the middle of the band in the middle.
    {"rising", {0, 96000, 70, 940, false}, 48000, 505},
    // Decibels up the page: pixels count down as the value rises.
    {"values_up_the_page", {0, 60, 420, 50, false}, 30, 235},
    // Below the range, clamped: on the bottom edge, not below the frame.
    {"clamped_below", {0, 60, 420, 50, true}, -10, 420},
    // Above it: on the top edge.
    {"clamped_above", {0, 60, 420, 50, true}, 90, 50},
    // A range given high to low (0 dBFS at the top, -200 at the bottom) clamps the same way.
    {"reversed_range_clamped", {0, -200, 100, 510, true}, -250, 510},
    {"reversed_range_clamped_above", {0, -200, 100, 510, true}, 10, 100},
    // Not clamped, a value past the range goes on past the frame.
    {"unclamped_extrapolates", {0, 10, 0, 100, false}, 20, 200},
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ChartScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ChartScaleTest, PutsTheValueAtItsPixel) {
  const ScaleCase& c = GetParam();
  SCOPED_TRACE(c.name);
  EXPECT_NEAR(c.scale.px(c.value), c.expected_px, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartScaleTest, ::testing::ValuesIn(scale_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
  const char* name;
  double span = 0;
  int divisions = 0;
  double expected_step = 0;
};

const StepCase step_cases[] = {
    // 70 s over about 8 steps: 8.75 rounds up to 10.
    {"up_to_ten", 70, 8, 10},
    // Exactly one per step.
    {"exact", 6, 6, 1},
    // 2.17 dB rough: 5, since 2 would give more than the steps asked for.
    {"up_to_five", 13, 6, 5},
    // Below one: 0.15 rounds up to 0.2.
    {"fraction", 0.9, 6, 0.2},
    // 9.5 rough: 10 of the next decade.
    {"next_decade", 95, 10, 10},
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class GridStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(GridStepTest, IsOneTwoOrFiveTimesAPowerOfTen) {
  const StepCase& c = GetParam();
  SCOPED_TRACE(c.name);
  EXPECT_NEAR(nice_grid_step(c.span, c.divisions), c.expected_step, 1e-12 * c.expected_step);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridStepTest, ::testing::ValuesIn(step_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A panel whose values are all one (an empty span) still gets a positive step, so the loops
// that draw its grid end.
TEST(GridStep, EmptySpanStillSteps) { EXPECT_GT(nice_grid_step(0, 8), 0.0); }

}  // namespace

}  // namespace mpxcheck
