// What the one pass over a channel counts besides its level: samples above the overdeviation
// limit and samples clipped at the rails, however the channel is cut into pieces.
#include "analysis/levels/channel_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "portable_loops.h"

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

// One channel read alone (adjacent samples, in the processor's widest loop or the portable one)
// or from a file of three (every third sample) is summed by different loops: they must agree to
// the last bit, in every figure the pass keeps.
TEST(ChannelLevelsTest, SameLevelsAdjacentOrInterleaved) {
  struct Row {
    const char* name;
    std::vector<double> samples;
  };
  // 1.3 s, so that seconds, level blocks and a partial second all hold sums.
  const std::size_t count = rate_hz * 13 / 10;
  std::vector<double> tone(count);
  std::vector<double> clipped(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate_hz;
    tone[i] = 0.7 * std::sin(2 * 3.141592653589793 * 997.0 * t) + 1e-4 * std::sin(7.0 * i);
    clipped[i] = std::clamp(1.4 * std::sin(2 * 3.141592653589793 * 50.0 * t), -1.0, 1.0 - code);
  }
  const std::vector<Row> rows = {
      // A tone with its largest magnitude on a negative sample, after 0.3 s of silence.
      {"tone", joined({run(0.0, rate_hz * 3 / 10), tone})},
      // A 50 Hz sine clipped at both rails, overdeviated between.
      {"clipped", clipped},
      // Exactly at each limit, either sign: not over 0.8, yet within the rails.
      {"at_the_limits",
       joined({run(0.8, 7), run(-0.8, 5), run(1.0 - 2 * code, 6), run(-(1.0 - 2 * code), 9),
               run(1.0, 4), run(-1.0, 3), run(std::nextafter(0.8, 1.0), 6), run(0.1, rate_hz)})},
  };
  // In pieces of odd lengths, as a file is read; alone with the processor's widest loop or the
  // portable one, or as the third of three channels.
  const std::size_t piece = 10007;
  const auto alone = [&](const std::vector<double>& samples) {
    LevelTracker tracker(rate_hz, thresholds);
    for (std::size_t at = 0; at < samples.size(); at += piece) {
      tracker.add(
          std::span<const double>(samples).subspan(at, std::min(piece, samples.size() - at)));
    }
    return tracker.finish();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LevelTracker third(rate_hz, thresholds);
    std::vector<double> frames(3 * row.samples.size(), 0.25);
    for (std::size_t i = 0; i < row.samples.size(); ++i) frames[3 * i + 2] = row.samples[i];
    for (std::size_t at = 0; at < row.samples.size(); at += piece) {
      const std::size_t n = std::min(piece, row.samples.size() - at);
      third.add(std::span<const double>(frames).subspan(3 * at + 2, 3 * n - 2), 3);
    }
    const ChannelLevels a = alone(row.samples);
    const ChannelLevels portable = [&] {
      const PortableLoopsOnly only;
      return alone(row.samples);
    }();
    const ChannelLevels interleaved = third.finish();
    EXPECT_GT(a.peak, 0.0);
    for (const ChannelLevels* b : {&portable, &interleaved}) {
      SCOPED_TRACE(b == &portable ? "portable loop" : "interleaved");
      EXPECT_EQ(a.peak, b->peak);
      EXPECT_EQ(a.samples_clipped, b->samples_clipped);
      EXPECT_EQ(a.samples_overdeviated, b->samples_overdeviated);
      ASSERT_TRUE(a.signal && b->signal);
      EXPECT_EQ(a.signal->begin, b->signal->begin);
      EXPECT_EQ(a.signal->end, b->signal->end);
      EXPECT_EQ(a.block_energy, b->block_energy);
      EXPECT_EQ(a.second_energy, b->second_energy);
      EXPECT_EQ(a.second_peak, b->second_peak);
    }
  }
}

}  // namespace

}  // namespace mpxcheck
