// The pass over every sample, kept to one so that memory does not grow with the file's length.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "analysis/levels/channel_levels.h"
#include "reading/sample_source.h"
#include "reading/sound_file.h"

namespace mpxcheck {

// Follows one channel through a file's pass, in any number of pieces: the meter's seconds,
// silences and level blocks gathered for the whole channel. A class: it carries the meter.
class LevelTracker {
 public:
  explicit LevelTracker(int sample_rate_hz, const LevelThresholds& thresholds = {});

  // The next samples of the channel, `stride` apart in `interleaved` (a frame holds `stride`
  // samples), starting at interleaved[0].
  void add(std::span<const double> interleaved, std::size_t stride = 1);

  ChannelLevels finish();

 private:
  void take(const SecondSums& second);

  LevelMeter meter_;
  ChannelLevels levels_;
};

// The levels of a channel held in memory.
ChannelLevels levels_of(std::span<const double> samples, int sample_rate_hz);

// The one pass over every sample of a file or a stream, in blocks: each channel's levels. Memory
// stays a block of samples plus a few numbers a second, whatever the length. Throws CheckError when
// a file ends before the frames its header declares. Samples of a magnitude above
// `overdeviation_magnitude` are counted as overdeviation.
std::vector<ChannelLevels> scan_levels(SampleSource& source, double overdeviation_magnitude);
// The same over a file from its current position, its bytes read ahead (read_ahead.h).
std::vector<ChannelLevels> scan_levels(SoundFile& file, double overdeviation_magnitude);

// The rails of a sample format, where a recorder that clips leaves its samples: magnitudes within
// two codes of 1.0 in an integer format (code c of a b-bit format reads as c / 2^(b-1)
// (reading/sample_bytes.h), so its largest code is 1 - 2^(1-b) and its smallest -1), within a
// 16-bit code of 1.0 in a float one (a float recorder clips at 1.0, or at its converter's largest
// code). The band below them reaches below_rail_band further down, or the rails' own width where
// that is wider (8 bits).
LevelThresholds level_thresholds(const SoundFormat& format, double overdeviation_magnitude);

}  // namespace mpxcheck
