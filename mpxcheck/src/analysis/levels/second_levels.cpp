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
  std::size_t longest = levels_.overdeviation_longest;
  RailCounts rails = rails_;
  std::size_t rail_run = rail_run_;
  std::size_t over_run = over_run_;
  for (std::size_t i = 0; i < count; ++i) {
    const double value = interleaved[i * stride];
    const double magnitude = std::abs(value);
    samples_.push_back(value);
    energy += value * value;
    largest = std::max(largest, magnitude);
    const bool over_limit = overdeviated(magnitude, thresholds_);
    over += over_limit ? 1 : 0;
    follow_run(over_run, longest, over_limit);
    const bool on_rail = at_rail(magnitude, thresholds_);
    rails.at_rail += on_rail ? 1 : 0;
    rails.below_rail += below_rail(magnitude, thresholds_) ? 1 : 0;
    rails.in_runs += into_rail_runs(rail_run, on_rail);
  }
  rail_run_ = rail_run;
  over_run_ = over_run;
  rails_ = rails;
  levels_.energy = energy;
  levels_.peak = largest;
  levels_.samples_overdeviated += over;
  levels_.overdeviation_longest = longest;
}

SecondLevels SecondMeter::finish_second(bool with_pilot) {
  SecondLevels levels = levels_;
  levels.samples = samples_.size();
  levels.samples_clipped = clipped_in_second(rails_);
  if (with_pilot && samples_.size() >= 32) levels.pilot = read_pilot(samples_, sample_rate_hz_);
  levels_ = SecondLevels{};
  rails_ = RailCounts{};
  samples_.clear();
  return levels;
}

}  // namespace mpxcheck
