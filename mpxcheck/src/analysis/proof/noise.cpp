#include "analysis/proof/noise.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "analysis/decoding/a_weighting.h"
#include "analysis/decoding/audio_band.h"
#include "analysis/decoding/multiplex_analysis.h"
#include "analysis/dsp/broadcast.h"
#include "analysis/levels/signal_span.h"
#include "analysis/stretches/tone_survey.h"
#include "check_error.h"

namespace mpxcheck {

namespace {

// A pilot, and nothing a test set would play beside it: no tone, no calibration carrier.
bool is_pilot_only(const MultiplexMeasurement& m) {
  if (!m.pilot_frequency_hz || !m.pilot_level || !m.pilot_phasor_rad || m.no_steady_tone) {
    return false;
  }
  const double pilot = *m.pilot_level;
  if (m.residual_38k_level.value_or(0) >= calibration_carrier_ratio * pilot) return false;
  const double loudest = std::max(m.left_level.value_or(0), m.right_level.value_or(0));
  return loudest < tone_lowest_re_pilot * pilot;
}

double rms_of(const PowerSpectrum& spectrum, const std::function<double(double)>& gain_squared) {
  return std::sqrt(band_power(spectrum, audio_band_low_hz, audio_band_high_hz, gain_squared));
}

}  // namespace

NoiseMeasurement noise_of(std::span<const double> composite, double sample_rate_hz, double pilot_hz,
                          double pilot_angle_rad, double deemphasis_us) {
  std::vector<double> left =
      decode_channel(composite, sample_rate_hz, pilot_hz, pilot_angle_rad, 1.0);
  std::vector<double> right =
      decode_channel(composite, sample_rate_hz, pilot_hz, pilot_angle_rad, -1.0);
  std::vector<double> mono(left.size());
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5 * (left[i] + right[i]);
  const double tau_s = deemphasis_us * 1e-6;
  // The receiver's de-emphasis, a first-order low-pass of time constant τ, as a power gain.
  const auto deemphasis = [tau_s](double f) {
    const double x = 2.0 * std::numbers::pi * f * tau_s;
    return 1.0 / (1.0 + x * x);
  };
  const auto weighted = [&deemphasis](double f) { return deemphasis(f) * a_weighting_power(f); };
  NoiseMeasurement noise;
  noise.deemphasis_us = deemphasis_us;
  noise.measured_s = static_cast<double>(composite.size()) / sample_rate_hz;
  // Each output is let go once windowed into its transform.
  const PowerSpectrum left_power = power_spectrum(std::move(left), sample_rate_hz);
  const PowerSpectrum right_power = power_spectrum(std::move(right), sample_rate_hz);
  const PowerSpectrum mono_power = power_spectrum(std::move(mono), sample_rate_hz);
  noise.left_rms = rms_of(left_power, deemphasis);
  noise.right_rms = rms_of(right_power, deemphasis);
  noise.mono_rms = rms_of(mono_power, deemphasis);
  noise.left_a_rms = rms_of(left_power, weighted);
  noise.right_a_rms = rms_of(right_power, weighted);
  noise.mono_a_rms = rms_of(mono_power, weighted);
  return noise;
}

std::optional<NoiseMeasurement> measure_noise(double sample_rate_hz, std::size_t channel,
                                              const StretchReader& read, SampleSpan stretch,
                                              SampleSpan measured, double composite_peak,
                                              double deemphasis_us) {
  if (measured.size() < samples_in(shortest_noise_s, sample_rate_hz)) return std::nullopt;
  const std::vector<double> samples = read(channel, measured);
  MultiplexMeasurement m;
  try {
    m = analyse_multiplex(samples, sample_rate_hz, channel, measured, composite_peak);
  } catch (const CheckError&) {
    return std::nullopt;  // no pilot here
  }
  if (!is_pilot_only(m)) return std::nullopt;
  NoiseMeasurement noise =
      noise_of(samples, sample_rate_hz, *m.pilot_frequency_hz, *m.pilot_phasor_rad, deemphasis_us);
  noise.start_s = static_cast<double>(stretch.begin) / sample_rate_hz;
  return noise;
}

}  // namespace mpxcheck
