#include "analysis/levels/level_scan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "check_error.h"
#include "reading/read_ahead.h"

namespace mpxcheck {

namespace {

// 64 Ki frames: 1 MiB of doubles for a two-channel file, large enough that the cost of each read
// vanishes, small enough to stay in the processor's cache.
constexpr std::size_t frames_per_read = 65536;
// Reads of the bytes ahead of the pass, in blocks of this many of its reads: fewer hand-overs
// between the threads.
constexpr std::size_t reads_per_block = 2;

// A 16-bit code: how near ±1.0 a float sample must lie to be at the rails.
constexpr double float_rail_tolerance = 1.0 / 32768.0;

}  // namespace

LevelThresholds level_thresholds(const SoundFormat& format, double overdeviation_magnitude) {
  LevelThresholds thresholds;
  thresholds.overdeviation_magnitude = overdeviation_magnitude;
  if (format.integer_bits > 0) {
    const double code = std::ldexp(1.0, 1 - format.integer_bits);
    thresholds.rail_low = 1.0 - 2.0 * code;
    thresholds.rail_high = 1.0;
  } else {
    thresholds.rail_low = 1.0 - float_rail_tolerance;
    thresholds.rail_high = 1.0 + float_rail_tolerance;
  }
  const double band = std::max(below_rail_band, thresholds.rail_high - thresholds.rail_low);
  thresholds.below_rail_low = thresholds.rail_low - band;
  return thresholds;
}

namespace {

// Each channel's samples of a read, every `channels`-th: the sums do not depend on where the reads
// end (LevelMeter).
void track(std::span<const double> interleaved, std::size_t channels,
           std::vector<LevelTracker>& trackers) {
  for (std::size_t c = 0; c < channels; ++c) trackers[c].add(interleaved.subspan(c), channels);
}

}  // namespace

std::vector<ChannelLevels> scan_levels(SampleSource& source, double overdeviation_magnitude) {
  const SoundFormat& format = source.format();
  const std::size_t channels = format.channel_count;
  std::vector<LevelTracker> trackers(
      channels,
      LevelTracker(format.sample_rate_hz, level_thresholds(format, overdeviation_magnitude)));
  std::vector<double> interleaved(frames_per_read * channels);
  std::size_t frames = 0;
  for (;;) {
    const std::size_t got = source.read(interleaved);
    if (got == 0) break;
    track(std::span<const double>(interleaved).first(got * channels), channels, trackers);
    frames += got;
  }
  if (frames < format.frames) {
    throw CheckError("truncated: " + std::to_string(frames) + " of " +
                     std::to_string(format.frames) + " frames could be read");
  }
  std::vector<ChannelLevels> levels;
  for (LevelTracker& tracker : trackers) levels.push_back(tracker.finish());
  return levels;
}

std::vector<ChannelLevels> scan_levels(SoundFile& file, double overdeviation_magnitude) {
  ReadAhead ahead(file, frames_per_read * reads_per_block);
  return scan_levels(static_cast<SampleSource&>(ahead), overdeviation_magnitude);
}

LevelTracker::LevelTracker(int sample_rate_hz, const LevelThresholds& thresholds)
    : meter_(sample_rate_hz, thresholds, true) {
  levels_.block_samples = meter_.block_samples();
  levels_.second_samples = static_cast<std::size_t>(sample_rate_hz);
}

// The pieces go to the meter cut at the ends of seconds, where each second's sums are taken.
void LevelTracker::add(std::span<const double> interleaved, std::size_t stride) {
  std::size_t left = (interleaved.size() + stride - 1) / stride;
  std::size_t at = 0;
  while (left > 0) {
    const std::size_t run = std::min(left, meter_.room());
    meter_.add(interleaved.subspan(at * stride), stride, run);
    at += run;
    left -= run;
    if (meter_.room() == 0) take(meter_.end_second());
  }
}

void LevelTracker::take(const SecondSums& second) {
  levels_.peak = std::max(levels_.peak, second.peak);
  levels_.samples_overdeviated += second.samples_overdeviated;
  levels_.overdeviation_longest =
      std::max(levels_.overdeviation_longest, second.overdeviation_longest);
  levels_.samples_clipped += second.samples_clipped;
  levels_.second_energy.push_back(second.energy);
  levels_.second_peak.push_back(second.peak);
}

ChannelLevels LevelTracker::finish() {
  const SecondSums last = meter_.finish();
  if (last.samples > 0) take(last);
  levels_.signal = meter_.signal();
  levels_.block_energy = std::move(meter_.level_blocks());
  if (levels_.signal) {
    levels_.block_energy.resize(
        std::min(levels_.block_energy.size(), levels_.signal->size() / levels_.block_samples));
  } else {
    levels_.block_energy.clear();
  }
  return std::move(levels_);
}

ChannelLevels levels_of(std::span<const double> samples, int sample_rate_hz) {
  LevelTracker tracker(sample_rate_hz);
  tracker.add(samples);
  return tracker.finish();
}

}  // namespace mpxcheck
