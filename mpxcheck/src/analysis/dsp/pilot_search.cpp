#include "analysis/dsp/pilot_search.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/dsp/broadcast.h"
#include "analysis/dsp/windowed_span.h"

namespace mpxcheck {

std::optional<SpectralPeak> find_pilot(const Spectrum& spectrum) {
  const std::optional<SpectralPeak> peak =
      strongest_peak(spectrum, pilot_frequency_hz - pilot_search_half_width_hz,
                     pilot_frequency_hz + pilot_search_half_width_hz);
  const double floor = median_amplitude(spectrum, pilot_frequency_hz - pilot_noise_half_width_hz,
                                        pilot_frequency_hz + pilot_noise_half_width_hz);
  if (!peak || peak->amplitude < pilot_minimum_amplitude ||
      peak->amplitude < pilot_minimum_snr * floor) {
    return std::nullopt;
  }
  return peak;
}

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

std::optional<std::size_t> strongest_pilot(std::span<const std::optional<double>> amplitudes) {
  std::optional<std::size_t> strongest;
  for (std::size_t c = 0; c < amplitudes.size(); ++c) {
    if (amplitudes[c] && (!strongest || *amplitudes[c] > *amplitudes[*strongest])) strongest = c;
  }
  return strongest;
}

}  // namespace mpxcheck
