// One second of one channel, measured as it streams by: the meter's power, peak, overdeviation
// and clipping (channel_levels.h), and its pilot, without holding more than that second.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "analysis/dsp/pilot_search.h"
#include "analysis/levels/channel_levels.h"

namespace mpxcheck {

// A second of a live stream: its sums and its pilot.
struct SecondLevels : SecondSums {
  std::optional<PilotReading> pilot;
};

// Follows one channel of a stream second by second: the meter's sums, and the second's samples
// held for its pilot. A class: it carries the meter and the second's samples.
class SecondMeter {
 public:
  SecondMeter(double sample_rate_hz, const LevelThresholds& thresholds);

  // Adds `count` samples, `stride` apart from interleaved[0]; never more than fit in the second
  // (room()).
  void add(std::span<const double> interleaved, std::size_t stride, std::size_t count);
  std::size_t room() const { return meter_.room(); }
  std::size_t held() const { return samples_.size(); }
  std::span<const double> samples() const { return samples_; }

  // The second so far (with its pilot when `with_pilot`), and the start of the next. A second cut
  // short is the stream's last.
  SecondLevels finish_second(bool with_pilot);

 private:
  double sample_rate_hz_ = 0;
  LevelMeter meter_;
  std::vector<double> samples_;
};

}  // namespace mpxcheck
