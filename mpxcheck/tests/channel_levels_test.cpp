// What the one pass over a channel counts besides its level: samples above the overdeviation
// limit and samples clipped at the rails, however the channel is cut into pieces.
#include "analysis/channel_levels.h"

#include <gtest/gtest.h>

#include <vector>

namespace mpxcheck {

namespace {

constexpr int rate_hz = 192000;

// 16-bit rails: magnitudes from two codes below 1.0 up; overdeviation above 0.8.
constexpr double code = 1.0 / 32768.0;
const LevelThresholds thresholds{0.8, 1.0 - 2 * code, 1.0};

// `count` samples of `value`.
std::vector<double> run(double value, std::size_t count) {
  return std::vector<double>(count, value);
}

std::vector<double> joined(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(ChannelLevelsTest, CountsClippedRunsAndOverdeviationInAnyPieces) {
  struct Row {
    const char* name;
    std::vector<double> samples;
    std::uint64_t clipped;
    std::uint64_t overdeviated;
  };
  const double rail = 1.0 - code;  // the largest 16-bit code
  const std::vector<Row> rows = {
      // Two samples at the rail are a peak, not clipping.
      {"pair_at_rail", joined({run(0.5, 10), run(rail, 2), run(0.5, 10)}), 0, 2},
      // Three at the rail, and five at the negative rail: all eight clipped.
      {"runs_of_3_and_5",
       joined({run(0.5, 10), run(rail, 3), run(0.2, 4), run(-1.0, 5), run(0.1, 3)}), 8, 8},
      // Two codes below the rail still count; three codes below do not.
      {"near_the_rail", joined({run(1.0 - 2 * code, 4), run(0.0, 2), run(1.0 - 3 * code, 4)}), 4,
       8},
      // A run broken by one sample off the rail: two runs of 3, and one of 2 left out.
      {"broken_runs", joined({run(rail, 3), run(0.9, 1), run(rail, 3), run(0.0, 1), run(rail, 2)}),
       6, 9},
      // Overdeviated but below the rails: counted as overdeviation only.
      {"over_but_not_clipped", run(0.9, 50), 0, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every way of cutting the channel in two, and one sample at a time.
    for (std::size_t cut = 0; cut <= row.samples.size(); ++cut) {
      SCOPED_TRACE(cut);
      LevelTracker tracker(rate_hz, thresholds);
      const std::span<const double> all = row.samples;
      tracker.add(all.first(cut));
      tracker.add(all.subspan(cut));
      const ChannelLevels levels = tracker.finish();
      EXPECT_EQ(levels.samples_clipped, row.clipped);
      EXPECT_EQ(levels.samples_overdeviated, row.overdeviated);
    }
    LevelTracker tracker(rate_hz, thresholds);
    for (const double sample : row.samples) tracker.add(std::span<const double>(&sample, 1));
    EXPECT_EQ(tracker.finish().samples_clipped, row.clipped);
  }
}

}  // namespace

}  // namespace mpxcheck
