#include "analysis/levels/second_levels.h"

namespace mpxcheck {

SecondMeter::SecondMeter(double sample_rate_hz, const LevelThresholds& thresholds)
    : sample_rate_hz_(sample_rate_hz), meter_(sample_rate_hz, thresholds, false) {
  // No room kept ahead for the second: the samples held grow with what arrives, never with what
  // a header claims.
}

void SecondMeter::add(std::span<const double> interleaved, std::size_t stride, std::size_t count) {
  meter_.add(interleaved, stride, count);
  for (std::size_t i = 0; i < count; ++i) samples_.push_back(interleaved[i * stride]);
}

SecondLevels SecondMeter::finish_second(bool with_pilot) {
  SecondLevels levels{meter_.room() == 0 ? meter_.end_second() : meter_.finish(), {}};
  if (with_pilot && samples_.size() >= 32) levels.pilot = read_pilot(samples_, sample_rate_hz_);
  samples_.clear();
  return levels;
}

}  // namespace mpxcheck
