#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/signal_span.h"

// What one pass over a channel keeps: a few numbers a second, however long the file, from which
// the silences, the steady stretches and the MPX power are found without holding the samples.
struct ChannelLevels {
  double peak = 0;                            // largest sample magnitude
  std::uint64_t samples_over_full_scale = 0;  // |sample| > 1.0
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
  explicit LevelTracker(int sample_rate_hz);

  // The next samples of the channel, `stride` apart in `interleaved` (a frame holds `stride`
  // samples), starting at interleaved[0].
  void add(std::span<const double> interleaved, std::size_t stride = 1);

  ChannelLevels finish();

 private:
  void end_silence_block();

  ChannelLevels levels_;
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
