#include "analysis/levels/second_levels.h"

#include <algorithm>
#include <cmath>

namespace mpxcheck {

SecondMeter::SecondMeter(double sample_rate_hz, const LevelThresholds& thresholds)
    : sample_rate_hz_(sample_rate_hz),
      second_samples_(static_cast<std::size_t>(sample_rate_hz)),
      thresholds_(thresholds) {
  // No room kept ahead for the second: the samples held grow with what arrives, never with what
  // a header claims.
}

void SecondMeter::add(std::span<const double> interleaved, std::size_t stride, std::size_t count) {
  double energy = levels_.energy;
  double largest = levels_.peak;
  std::uint64_t over = 0;
  std::uint64_t clipped = 0;
  std::size_t rail_run = rail_run_;
  for (std::size_t i = 0; i < count; ++i) {
    const double value = interleaved[i * stride];
    const double magnitude = std::abs(value);
    samples_.push_back(value);
    energy += value * value;
    largest = std::max(largest, magnitude);
    over += overdeviated(magnitude, thresholds_) ? 1 : 0;
    clipped += clipped_by_next_sample(rail_run, at_rail(magnitude, thresholds_));
  }
  rail_run_ = rail_run;
  levels_.energy = energy;
  levels_.peak = largest;
  levels_.samples_overdeviated += over;
  levels_.samples_clipped += clipped;
}

SecondLevels SecondMeter::finish_second(bool with_pilot) {
  SecondLevels levels = levels_;
  levels.samples = samples_.size();
  if (with_pilot && samples_.size() >= 32) levels.pilot = read_pilot(samples_, sample_rate_hz_);
  levels_ = SecondLevels{};
  samples_.clear();
  return levels;
}

}  // namespace mpxcheck
