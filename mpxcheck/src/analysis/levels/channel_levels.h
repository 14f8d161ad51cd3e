// Each channel's levels from one pass, so clipping and overdeviation are found without rereading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/levels/signal_span.h"

namespace mpxcheck {

// A recorder that clips holds its largest or smallest code for as long as the signal stays beyond
// it. A multiplex signal never does that by itself: its pilot alone turns by 36 degrees a sample
// at 192 kHz, so even at its peak it moves by many codes from one sample to the next. Samples in a
// run of at least clip_run_samples at the rails count as clipped.
inline constexpr std::size_t clip_run_samples = 3;

// The samples that become clipped with one more sample, given how many samples in a row were at
// the rails before it (`rail_run`, updated): a run counts once it is long enough, then with every
// further sample.
inline std::uint64_t clipped_by_next_sample(std::size_t& rail_run, bool at_rail) {
  rail_run = at_rail ? rail_run + 1 : 0;
  return rail_run == clip_run_samples ? clip_run_samples : (rail_run > clip_run_samples);
}

// What one pass counts besides the level: samples above the overdeviation limit (75 kHz of
// deviation, as a magnitude of full scale), and samples at the rails of the file's format, whose
// magnitude lies between rail_low and rail_high.
struct LevelThresholds {
  double overdeviation_magnitude = 1.0;
  double rail_low = 1.0;
  double rail_high = 1.0;
};

// What a sample of magnitude `magnitude` counts as, in the file's pass and the stream's seconds
// alike (the vector loops make the same comparisons).
inline bool overdeviated(double magnitude, const LevelThresholds& thresholds) {
  return magnitude > thresholds.overdeviation_magnitude;
}
inline bool at_rail(double magnitude, const LevelThresholds& thresholds) {
  return magnitude >= thresholds.rail_low && magnitude <= thresholds.rail_high;
}

// What one pass over a channel keeps: a few numbers a second, however long the file, from which
// the silences, the steady stretches and the MPX power are found without holding the samples.
struct ChannelLevels {
  double peak = 0;                         // largest sample magnitude
  std::uint64_t samples_overdeviated = 0;  // |sample| > overdeviation_magnitude
  std::uint64_t samples_clipped = 0;       // in runs of clip_run_samples or more at the rails
  // Between the leading and trailing silence, to a resolution of silence_block_s; empty when the
  // whole channel is silent.
  std::optional<SampleSpan> signal;
  // Sums of squares of consecutive level_block_s blocks from signal->begin: the level a stretch
  // is followed by (and, for a recording of several tones, where each stretch starts and ends).
  std::vector<double> block_energy;
  std::size_t block_samples = 0;
  // Sum of squares and peak of each second from the start of the file (the last may be partial).
  std::vector<double> second_energy;
  std::vector<double> second_peak;
  std::size_t second_samples = 0;
};

// Follows one channel sample by sample, in any number of pieces. A class: it carries the
// position within the current blocks from one piece to the next.
class LevelTracker {
 public:
  explicit LevelTracker(int sample_rate_hz, const LevelThresholds& thresholds = {});

  // The next samples of the channel, `stride` apart in `interleaved` (a frame holds `stride`
  // samples), starting at interleaved[0].
  void add(std::span<const double> interleaved, std::size_t stride = 1);

  ChannelLevels finish();

 private:
  void end_silence_block();

  ChannelLevels levels_;
  LevelThresholds thresholds_;
  std::size_t rail_run_ = 0;  // samples at the rails in a row, up to the last one seen
  std::size_t silence_block_ = 0;
  std::size_t position_ = 0;          // samples seen
  std::size_t in_silence_block_ = 0;  // samples of the current silence block seen
  bool silence_block_loud_ = false;
  double silence_block_energy_ = 0;  // sum of squares so far in the current silence block
  std::optional<std::size_t> first_loud_block_;
  std::size_t last_loud_block_ = 0;
  double block_energy_ = 0;
  std::size_t in_block_ = 0;
  double second_energy_ = 0;
  double second_peak_ = 0;
  std::size_t in_second_ = 0;
};

// The levels of a channel held in memory.
ChannelLevels levels_of(std::span<const double> samples, int sample_rate_hz);

}  // namespace mpxcheck
