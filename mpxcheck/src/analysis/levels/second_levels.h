// One second of one channel, measured as it streams by: its power, peak, overdeviation,
// clipping and pilot, without holding more than that second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/dsp/pilot_search.h"
#include "analysis/levels/channel_levels.h"

namespace mpxcheck {

// What one second (or the last part of one) of a channel holds.
struct SecondLevels {
  std::size_t samples = 0;
  double energy = 0;  // sum of squares
  double peak = 0;    // largest magnitude
  std::uint64_t samples_overdeviated = 0;
  // The longest run of overdeviated samples seen in the second, in samples; a run that began in
  // the second before counts with its samples there.
  std::size_t overdeviation_longest = 0;
  std::uint64_t samples_clipped = 0;  // clipped_in_second()
  std::optional<PilotReading> pilot;
};

// Follows one channel second by second, with the thresholds and the clipping rule of LevelTracker.
// Its sums run sample by sample, so that a second's figures do not depend on how the pipe cut the
// stream into reads; a file's pass sums in lanes over reads of a fixed size, so the two agree to
// the digits printed rather than to the last bit. A class: it carries the second's samples and the
// runs at the rails and of overdeviation from one piece to the next.
class SecondMeter {
 public:
  SecondMeter(double sample_rate_hz, const LevelThresholds& thresholds);

  // Adds `count` samples, `stride` apart from interleaved[0]; never more than fit in the second
  // (room()).
  void add(std::span<const double> interleaved, std::size_t stride, std::size_t count);
  std::size_t room() const { return second_samples_ - samples_.size(); }
  std::size_t held() const { return samples_.size(); }
  std::span<const double> samples() const { return samples_; }

  // The second so far (with its pilot when `with_pilot`), and the start of the next.
  SecondLevels finish_second(bool with_pilot);

 private:
  double sample_rate_hz_ = 0;
  std::size_t second_samples_ = 0;
  LevelThresholds thresholds_;
  std::vector<double> samples_;
  SecondLevels levels_;
  RailCounts rails_;
  std::size_t rail_run_ = 0;
  std::size_t over_run_ = 0;
};

}  // namespace mpxcheck
