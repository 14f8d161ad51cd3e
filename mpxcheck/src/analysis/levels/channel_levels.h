// Each channel's levels from one pass, so clipping and overdeviation are found without rereading:
// the one meter of a channel's levels, second by second, under the file's pass (LevelTracker,
// level_scan.h) and a live stream's seconds (SecondMeter, second_levels.h) alike.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/levels/signal_span.h"

namespace mpxcheck {

// A recorder that clips holds its largest or smallest code for as long as the signal stays beyond
// it. Two signs of that are looked for in each second of a channel, at the rails of its format:
// - a run of at least clip_run_samples samples at the rails. A multiplex signal never stays at one
//   level for that long by itself: its pilot alone turns by 36 degrees a sample at 192 kHz, so even
//   at its peak it moves by many codes from one sample to the next;
// - a pile-up at the rails. The peaks of a multiplex signal are one or two samples wide (its 38 kHz
//   subcarrier turns by 71 degrees a sample), so a recorder overloaded by a dB or two leaves runs
//   of one, but every sample beyond full scale lands on the rails. A clean signal's samples spread
//   smoothly up to its peak: the rails hold about as many as the band just below them
//   (below_rail_band wide), or fewer. Clipping puts there what lay in the whole range beyond full
//   scale, some 11 % of it for 1 dB of overload against the band's 0.8 %: a tone overloaded by
//   1 dB puts ten times more samples at the rails than in the band, or leaves the band empty.
// Samples at the rails count as clipped in a second that piles them up (every one of them), and
// otherwise those in runs of clip_run_samples or more.
inline constexpr std::size_t clip_run_samples = 3;
// The band below the rails that the rails are held against: 1/128 of full scale (0.07 dB), or the
// rails' own width where that is wider (2 codes of an 8-bit format).
inline constexpr double below_rail_band = 1.0 / 128.0;
// A pile-up: at least this many samples at the rails in the second, and more than this many times
// those in the band below. A clean peak that touches the rails does so in a sample or two.
inline constexpr std::uint64_t pile_up_ratio = 4;
inline constexpr std::uint64_t pile_up_least_samples = 2;

// The samples that join runs of clip_run_samples or more at the rails with one more sample, given
// how many samples in a row were at the rails before it (`rail_run`, updated): a run counts once
// it is long enough, then with every further sample.
inline std::uint64_t into_rail_runs(std::size_t& rail_run, bool at_rail) {
  rail_run = at_rail ? rail_run + 1 : 0;
  return rail_run == clip_run_samples ? clip_run_samples : (rail_run > clip_run_samples);
}

// What one second of a channel holds at and below the rails.
struct RailCounts {
  std::uint64_t at_rail = 0;
  std::uint64_t below_rail = 0;  // in the band of below_rail_band below the rails
  std::uint64_t in_runs = 0;     // at the rails, in runs of clip_run_samples or more
};

// The samples of one second counted as clipped, the file's pass and the stream's seconds alike.
inline std::uint64_t clipped_in_second(const RailCounts& counts) {
  const bool piled_up =
      counts.at_rail >= pile_up_least_samples && counts.at_rail > pile_up_ratio * counts.below_rail;
  // A run that began in the second before counts here whole.
  return piled_up ? std::max(counts.at_rail, counts.in_runs) : counts.in_runs;
}

// Follows a run of samples that meet a condition one sample at a time: its length so far (`run`,
// updated) and the longest yet (`longest`, updated).
inline void follow_run(std::size_t& run, std::size_t& longest, bool meets) {
  run = meets ? run + 1 : 0;
  longest = std::max(longest, run);
}

// What one pass counts besides the level: samples above the overdeviation limit (75 kHz of
// deviation, as a magnitude of full scale), samples at the rails of the file's format, whose
// magnitude lies between rail_low and rail_high, and samples in the band below them, from
// below_rail_low up to rail_low.
struct LevelThresholds {
  double overdeviation_magnitude = 1.0;
  double rail_low = 1.0;
  double rail_high = 1.0;
  double below_rail_low = 1.0 - below_rail_band;
};

// What a sample of magnitude `magnitude` counts as, in the file's pass and the stream's seconds
// alike (the vector loops make the same comparisons).
inline bool overdeviated(double magnitude, const LevelThresholds& thresholds) {
  return magnitude > thresholds.overdeviation_magnitude;
}
inline bool at_rail(double magnitude, const LevelThresholds& thresholds) {
  return magnitude >= thresholds.rail_low && magnitude <= thresholds.rail_high;
}
inline bool below_rail(double magnitude, const LevelThresholds& thresholds) {
  return magnitude >= thresholds.below_rail_low && magnitude < thresholds.rail_low;
}

// What one pass over a channel keeps: a few numbers a second, however long the file, from which
// the silences, the steady stretches and the MPX power are found without holding the samples.
struct ChannelLevels {
  double peak = 0;                         // largest sample magnitude
  std::uint64_t samples_overdeviated = 0;  // |sample| > overdeviation_magnitude
  std::size_t overdeviation_longest = 0;   // the longest run of them, in samples
  std::uint64_t samples_clipped = 0;       // clipped_in_second() of each second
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

// What one second (or the last part of one) of a channel holds.
struct SecondSums {
  std::size_t samples = 0;
  double energy = 0;  // sum of squares
  double peak = 0;    // largest magnitude
  std::uint64_t samples_overdeviated = 0;
  // The longest run of overdeviated samples seen in the second, in samples; a run that began in
  // the second before counts with its samples there.
  std::size_t overdeviation_longest = 0;
  std::uint64_t samples_clipped = 0;  // clipped_in_second()
};

// Partial sums of squares kept apart, so that the additions do not wait for one another.
inline constexpr std::size_t sum_lanes = 4;

// Follows one channel in pieces of any length. Its sums do not depend on how the channel is cut
// into pieces: the lanes of the sums of squares carry over from one piece to the next, each sample
// goes to the lane of its position since the last boundary (of a second, a silence block or a
// level block, all at positions fixed by the samples), and the lanes are added up only at those
// boundaries. So a file's reads and a pipe's pieces give the same figures to the last bit. A
// class: it carries the lanes, the position within the blocks and the runs from piece to piece.
class LevelMeter {
 public:
  // `keep_level_blocks`: the file's pass keeps the level blocks' energies (level_blocks()); a
  // stream, whose memory must not grow with its length, does not.
  LevelMeter(double sample_rate_hz, const LevelThresholds& thresholds, bool keep_level_blocks);

  // Adds `count` samples, `stride` apart from interleaved[0]; never more than room().
  void add(std::span<const double> interleaved, std::size_t stride, std::size_t count);
  // Samples until the second ends.
  std::size_t room() const { return second_samples_ - second_.samples; }
  // The second just completed (room() == 0); the next starts.
  SecondSums end_second();
  // Ends the channel: the last part of a second (no samples when the channel ended with a whole
  // one).
  SecondSums finish();

  // After finish(): the channel between its leading and trailing silence, to a resolution of
  // silence_block_s; empty when it is all silent.
  std::optional<SampleSpan> signal() const;
  // The sums of squares of the whole level blocks from the signal's start (signal_span.h), when
  // kept; the last may lie beyond the signal's end.
  std::vector<double>& level_blocks() { return level_blocks_; }
  std::size_t block_samples() const { return block_samples_; }

 private:
  void follow_runs(const double* sample, std::size_t count, std::size_t stride, bool any_at_rail,
                   bool any_over);
  void add_up_lanes();
  void end_silence_block();

  LevelThresholds thresholds_;
  std::size_t second_samples_ = 0;
  std::size_t silence_block_ = 0;
  std::size_t block_samples_ = 0;
  bool keep_level_blocks_ = false;

  std::array<double, sum_lanes> lanes_{};  // sums of squares since the last boundary
  std::size_t since_boundary_ = 0;         // samples

  SecondSums second_;         // so far
  RailCounts rails_;          // of the current second
  std::size_t rail_run_ = 0;  // samples at the rails in a row, up to the last one seen
  std::size_t over_run_ = 0;  // overdeviated samples in a row, up to the last one seen

  std::size_t position_ = 0;          // samples seen
  std::size_t in_silence_block_ = 0;  // samples of the current silence block seen
  bool silence_block_loud_ = false;
  double silence_block_energy_ = 0;  // sum of squares so far in the current silence block
  std::optional<std::size_t> first_loud_block_;
  std::size_t last_loud_block_ = 0;
  double block_energy_ = 0;
  std::size_t in_block_ = 0;
  std::vector<double> level_blocks_;
};

}  // namespace mpxcheck
