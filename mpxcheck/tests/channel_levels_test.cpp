// What the one pass over a channel (and a live stream's seconds) counts besides its level: samples
// above the overdeviation limit and their longest run, and samples clipped at the rails, however
// the channel is cut into pieces.
#include "analysis/levels/channel_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "analysis/levels/level_scan.h"
#include "analysis/levels/second_levels.h"
#include "portable_loops.h"

namespace mpxcheck {

namespace {

constexpr int rate_hz = 192000;

// 16-bit rails: magnitudes from two codes below 1.0 up, the band below them 1/128 further down;
// overdeviation above 0.8.
constexpr double code = 1.0 / 32768.0;
const LevelThresholds thresholds{0.8, 1.0 - 2 * code, 1.0, 1.0 - 2 * code - 1.0 / 128.0};

// `count` samples of `value`.
std::vector<double> run(double value, std::size_t count) {
  return std::vector<double>(count, value);
}

std::vector<double> joined(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// `count` lone samples at the rails, of alternate signs, each between two samples of 0.5.
std::vector<double> lone_rail_samples(std::size_t count) {
  std::vector<double> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(0.5);
    out.push_back(i % 2 == 0 ? 1.0 - code : -1.0);
  }
  out.push_back(0.5);
  return out;
}

// The file's pass over the samples, fed in pieces of at most `piece`.
ChannelLevels through_tracker(const std::vector<double>& samples, int rate, std::size_t piece) {
  LevelTracker tracker(rate, thresholds);
  const std::span<const double> all = samples;
  for (std::size_t at = 0; at < all.size(); at += piece) {
    tracker.add(all.subspan(at, std::min(piece, all.size() - at)));
  }
  return tracker.finish();
}

// The live meter's seconds over the samples, fed in pieces of at most `piece`, gathered as the
// file's pass gathers them (without the signal's ends or the level blocks).
ChannelLevels through_meter(const std::vector<double>& samples, int rate, std::size_t piece) {
  SecondMeter meter(rate, thresholds);
  ChannelLevels levels;
  const auto take = [&](const SecondLevels& second) {
    levels.peak = std::max(levels.peak, second.peak);
    levels.samples_clipped += second.samples_clipped;
    levels.samples_overdeviated += second.samples_overdeviated;
    levels.overdeviation_longest =
        std::max(levels.overdeviation_longest, second.overdeviation_longest);
    levels.second_energy.push_back(second.energy);
    levels.second_peak.push_back(second.peak);
  };
  for (std::size_t at = 0; at < samples.size();) {
    const std::size_t n = std::min({piece, meter.room(), samples.size() - at});
    meter.add(std::span<const double>(samples).subspan(at, n), 1, n);
    at += n;
    if (meter.room() == 0) take(meter.finish_second(false));
  }
  if (meter.held() > 0) take(meter.finish_second(false));
  return levels;
}

// The rule is judged second by second, by the file's pass and the stream's meter alike, however
// the channel is cut into pieces.
TEST(ChannelLevelsTest, CountsClippedSamplesAndOverdeviationInAnyPieces) {
  struct Row {
    const char* name;
    std::vector<double> samples;
    std::uint64_t clipped;
    std::uint64_t overdeviated;
    std::size_t longest;
    int rate = rate_hz;  // a second's samples
  };
  const double rail = 1.0 - code;  // the largest 16-bit code
  const double below = 0.995;      // in the band below the rails
  const std::vector<Row> rows = {
      // Two samples at the rail beside two just below: a peak, not clipping.
      {"pair_at_rail", joined({run(0.5, 10), run(rail, 2), run(below, 2), run(0.5, 10)}), 0, 4, 4},
      // Three at the rail, and five at the negative rail: all eight in runs, clipped.
      {"runs_of_3_and_5",
       joined({run(0.5, 10), run(rail, 3), run(0.2, 4), run(-1.0, 5), run(0.1, 3), run(below, 2)}),
       8, 10, 5},
      // Two codes below the rail still count; three codes below do not.
      {"near_the_rail", joined({run(1.0 - 2 * code, 4), run(0.0, 2), run(1.0 - 3 * code, 4)}), 4, 8,
       4},
      // A run broken by one sample off the rail: two runs of 3, and one of 2 left out.
      {"broken_runs",
       joined({run(rail, 3), run(0.9, 1), run(rail, 3), run(0.0, 1), run(rail, 2), run(below, 2)}),
       6, 11, 7},
      // Overdeviated but below the rails: counted as overdeviation only.
      {"over_but_not_clipped", run(0.9, 50), 0, 50, 50},
      // A recorder overloaded by a dB or two: lone samples at the rails, more than four times as
      // many as in the band below. Every one is clipped.
      {"piled_up_in_runs_of_one", joined({lone_rail_samples(9), run(below, 2)}), 9, 11, 2},
      // As many against the same band: no more than four times, a clean signal's peaks.
      {"four_times_the_band_below", joined({lone_rail_samples(8), run(below, 2)}), 0, 10, 2},
      // One sample at the rail and none below: a peak that touches full scale.
      {"lone_sample_at_the_rail", lone_rail_samples(1), 0, 1, 1},
      // Seconds of 16 samples: the first piles its three samples up, the second holds one in the
      // band below beside its three.
      {"each_second_on_its_own",
       joined(
           {lone_rail_samples(3), run(0.5, 9), lone_rail_samples(3), run(below, 1), run(0.5, 8)}),
       3, 7, 1, 16},
      // A run of three across the end of a second, counted in the second it reaches three.
      {"run_across_seconds",
       joined({run(0.5, 12), run(below, 2), run(rail, 3), run(below, 2), run(0.5, 13)}), 3, 7, 7,
       16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every way of cutting the channel in two, and one sample at a time.
    for (std::size_t cut = 0; cut <= row.samples.size(); ++cut) {
      SCOPED_TRACE(cut);
      LevelTracker tracker(row.rate, thresholds);
      const std::span<const double> all = row.samples;
      tracker.add(all.first(cut));
      tracker.add(all.subspan(cut));
      const ChannelLevels levels = tracker.finish();
      EXPECT_EQ(levels.samples_clipped, row.clipped);
      EXPECT_EQ(levels.samples_overdeviated, row.overdeviated);
      EXPECT_EQ(levels.overdeviation_longest, row.longest);
    }
    LevelTracker tracker(row.rate, thresholds);
    for (const double sample : row.samples) tracker.add(std::span<const double>(&sample, 1));
    EXPECT_EQ(tracker.finish().samples_clipped, row.clipped);
    // The stream's seconds, whole and in pieces of one and three samples.
    for (const std::size_t piece : {row.samples.size(), std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(piece);
      const ChannelLevels meter = through_meter(row.samples, row.rate, piece);
      EXPECT_EQ(meter.samples_clipped, row.clipped);
      EXPECT_EQ(meter.samples_overdeviated, row.overdeviated);
      EXPECT_EQ(meter.overdeviation_longest, row.longest);
    }
  }
}

// The same seconds from any loop and any cutting: one channel read alone (adjacent samples, in
// the processor's widest loop or the portable one) or from a file of three (every third sample),
// in pieces of any length as a file's reads or a pipe deliver them, by the file's pass or the
// live meter. They must agree to the last bit, in every figure the pass keeps.
TEST(ChannelLevelsTest, SameLevelsAdjacentOrInterleaved) {
  struct Row {
    const char* name;
    std::vector<double> samples;
    std::optional<std::uint64_t> clipped = std::nullopt;  // where the row says
    int rate = rate_hz;
  };
  // 1.3 s, so that seconds, level blocks and a partial second all hold sums.
  const std::size_t count = rate_hz * 13 / 10;
  const auto tone_at = [](int rate) {
    std::vector<double> tone(static_cast<std::size_t>(rate) * 13 / 10);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      const double w = 2 * 3.141592653589793 * static_cast<double>(i) / rate;
      tone[i] = 0.7 * std::sin(997.0 * w) + 1e-4 * std::sin(7.0 * i);
    }
    return tone;
  };
  std::vector<double> clipped(count);
  std::vector<double> overloaded(count);
  std::uint64_t overloaded_at_rails = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate_hz;
    const double w = 2 * 3.141592653589793 * t;
    clipped[i] = std::clamp(1.4 * std::sin(50.0 * w), -1.0, 1.0 - code);
    // A Left 1 kHz tone at 90 % with the 9 % pilot, 1.3 times too loud for the recorder.
    const double left = 0.45 * std::sin(1000.0 * w) * (1.0 + std::sin(38000.0 * w));
    overloaded[i] = std::clamp(1.3 * (left + 0.09 * std::sin(19000.0 * w)), -1.0, 1.0 - code);
    overloaded_at_rails += std::abs(overloaded[i]) >= 1.0 - code ? 1 : 0;
  }
  // The edges of the band below the rails: two samples in it, one just outside.
  const std::vector<double> band_edges = {thresholds.below_rail_low,
                                          std::nextafter(thresholds.rail_low, 0.0),
                                          std::nextafter(thresholds.below_rail_low, 0.0)};
  const std::vector<Row> rows = {
      // A tone with its largest magnitude on a negative sample, after 0.3 s of silence.
      {"tone", joined({run(0.0, rate_hz * 3 / 10), tone_at(rate_hz)})},
      // The same at 44.1 kHz, where the level blocks (2205 samples) end inside silence blocks
      // (44) and seconds inside both.
      {"tone_at_44100", joined({run(0.0, 44100 * 3 / 10 + 7), tone_at(44100)}), {}, 44100},
      // A 50 Hz sine clipped at both rails, overdeviated between.
      {"clipped", clipped},
      // Exactly at each limit, either sign: not over 0.8, yet within the rails.
      {"at_the_limits",
       joined({run(0.8, 7), run(-0.8, 5), run(1.0 - 2 * code, 6), run(-(1.0 - 2 * code), 9),
               run(1.0, 4), run(-1.0, 3), run(std::nextafter(0.8, 1.0), 6), run(0.1, rate_hz)})},
      // Lone samples at the rails, every one clipped: a pile-up.
      {"overloaded_multiplex", overloaded, overloaded_at_rails},
      // Eight lone samples at the rails against the two of the band's edges in the first second,
      // no pile-up; nine in the next, a pile-up (a loop that miscounts an edge tips one).
      {"pile_up_at_the_band_edges",
       joined({lone_rail_samples(8), band_edges, run(0.1, rate_hz - 20), lone_rail_samples(9),
               band_edges, run(0.1, rate_hz * 3 / 10)}),
       9},
  };
  // The pieces: one sample, a few, odd and whole reads, and the whole channel at once.
  const std::vector<std::size_t> pieces = {1, 3, 4097, 65536};
  const auto expect_same_seconds = [](const ChannelLevels& a, const ChannelLevels& b) {
    EXPECT_EQ(a.peak, b.peak);
    EXPECT_EQ(a.samples_clipped, b.samples_clipped);
    EXPECT_EQ(a.samples_overdeviated, b.samples_overdeviated);
    EXPECT_EQ(a.overdeviation_longest, b.overdeviation_longest);
    EXPECT_EQ(a.second_energy, b.second_energy);
    EXPECT_EQ(a.second_peak, b.second_peak);
  };
  const auto expect_same_levels = [&](const ChannelLevels& a, const ChannelLevels& b) {
    expect_same_seconds(a, b);
    ASSERT_TRUE(a.signal && b.signal);
    EXPECT_EQ(a.signal->begin, b.signal->begin);
    EXPECT_EQ(a.signal->end, b.signal->end);
    EXPECT_EQ(a.block_energy, b.block_energy);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t size = row.samples.size();
    const ChannelLevels whole = through_tracker(row.samples, row.rate, size);
    EXPECT_GT(whole.peak, 0.0);
    EXPECT_EQ(whole.second_energy.size(), 2u);
    if (row.clipped) {
      EXPECT_EQ(whole.samples_clipped, *row.clipped);
    }
    {
      SCOPED_TRACE("portable loop");
      const PortableLoopsOnly only;
      expect_same_levels(whole, through_tracker(row.samples, row.rate, size));
    }
    for (const std::size_t piece : pieces) {
      SCOPED_TRACE(piece);
      // As the third of three channels.
      LevelTracker third(row.rate, thresholds);
      std::vector<double> frames(3 * size, 0.25);
      for (std::size_t i = 0; i < size; ++i) frames[3 * i + 2] = row.samples[i];
      for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        third.add(std::span<const double>(frames).subspan(3 * at + 2, 3 * n - 2), 3);
      }
      expect_same_levels(whole, third.finish());
      expect_same_levels(whole, through_tracker(row.samples, row.rate, piece));
      expect_same_seconds(whole, through_meter(row.samples, row.rate, piece));
    }
    expect_same_seconds(whole, through_meter(row.samples, row.rate, size));
  }
}

}  // namespace

}  // namespace mpxcheck
