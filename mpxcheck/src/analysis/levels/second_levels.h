// One second of one channel, measured as it streams by: its power, peak, overdeviation,
// clipping and pilot, without holding more than that second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/levels/channel_levels.h"

namespace mpxcheck {

// The pilot of a stretch: where it is, and its peak amplitude (of full scale).
struct PilotReading {
  double frequency_hz = 0;
  double level = 0;
};

// The pilot found as a file's analysis finds it (pilot_search.h), its frequency from the turn of
// its phase between the stretch's two halves (to a few millihertz over a second, in a small
// share of the time the file analysis's search takes); empty when the stretch holds none.
// Needs at least 32 samples.
std::optional<PilotReading> read_pilot(std::span<const double> samples, double sample_rate_hz);

// What one second (or the last part of one) of a channel holds.
struct SecondLevels {
  std::size_t samples = 0;
  double energy = 0;  // sum of squares
  double peak = 0;    // largest magnitude
  std::uint64_t samples_overdeviated = 0;
  std::uint64_t samples_clipped = 0;
  std::optional<PilotReading> pilot;
};

// Follows one channel second by second, with the thresholds of LevelTracker: the sums run in the
// same order as a file's pass, so they come out the same to the last bit. A class: it carries
// the second's samples and a run of samples at the rails from one piece to the next.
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
  std::size_t rail_run_ = 0;
};

}  // namespace mpxcheck
