#include "analysis/levels/second_levels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/dsp/pilot_search.h"
#include "analysis/dsp/spectrum.h"
#include "analysis/dsp/windowed_span.h"

namespace mpxcheck {

std::optional<PilotReading> read_pilot(std::span<const double> samples, double sample_rate_hz) {
  const std::optional<SpectralPeak> peak = find_pilot(averaged_spectrum(samples, sample_rate_hz));
  if (!peak) return std::nullopt;
  // The pilot's phase advances by 2π·f·h/rate from the first half of the stretch to the second
  // (h samples later); against a reference at the spectrum's estimate f0, which lies within a
  // fraction of a bin (well within rate/(2·h)), the advance left over gives f - f0.
  const std::size_t half = samples.size() / 2;
  const double f0 = peak->frequency_hz;
  const std::complex<double> first =
      phasor_at(make_windowed_span(samples.first(half), sample_rate_hz), f0);
  const std::complex<double> second =
      phasor_at(make_windowed_span(samples.subspan(half, half), sample_rate_hz), f0);
  const double seconds_apart = static_cast<double>(half) / sample_rate_hz;
  const double expected = 2.0 * std::numbers::pi * f0 * seconds_apart;
  const double left_over =
      std::remainder(std::arg(second * std::conj(first)) - expected, 2.0 * std::numbers::pi);
  PilotReading reading;
  reading.frequency_hz = f0 + left_over / (2.0 * std::numbers::pi * seconds_apart);
  reading.level =
      std::abs(phasor_at(make_windowed_span(samples, sample_rate_hz), reading.frequency_hz));
  return reading;
}

SecondMeter::SecondMeter(double sample_rate_hz, const LevelThresholds& thresholds)
    : sample_rate_hz_(sample_rate_hz),
      second_samples_(static_cast<std::size_t>(sample_rate_hz)),
      thresholds_(thresholds) {
  samples_.reserve(second_samples_);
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
    over += magnitude > thresholds_.overdeviation_magnitude ? 1 : 0;
    const bool at_rail = magnitude >= thresholds_.rail_low && magnitude <= thresholds_.rail_high;
    clipped += clipped_by_next_sample(rail_run, at_rail);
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
