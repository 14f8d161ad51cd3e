#include "analysis/proof/noise.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "analysis/decoding/a_weighting.h"
#include "analysis/decoding/audio_band.h"
#include "analysis/decoding/multiplex_analysis.h"
#include "analysis/dsp/broadcast.h"
#include "analysis/levels/signal_span.h"
#include "analysis/stretches/tone_survey.h"
#include "check_error.h"

namespace mpxcheck {

namespace {

// The decoded outputs of a stretch as power spectra, each over the whole stretch.
struct DecodedSpectra {
  PowerSpectrum left;
  PowerSpectrum right;
  PowerSpectrum mono;  // (left + right) / 2
};

DecodedSpectra decoded_spectra(std::span<const double> composite, double sample_rate_hz,
                               double pilot_hz, double pilot_angle_rad) {
  std::vector<double> left =
      decode_channel(composite, sample_rate_hz, pilot_hz, pilot_angle_rad, 1.0);
  std::vector<double> right =
      decode_channel(composite, sample_rate_hz, pilot_hz, pilot_angle_rad, -1.0);
  std::vector<double> mono(left.size());
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5 * (left[i] + right[i]);
  // Each output is let go once windowed into its transform.
  DecodedSpectra spectra;
  spectra.left = power_spectrum(std::move(left), sample_rate_hz);
  spectra.right = power_spectrum(std::move(right), sample_rate_hz);
  spectra.mono = power_spectrum(std::move(mono), sample_rate_hz);
  return spectra;
}

// True when one decoded output holds a test tone or programme, judged as the tone survey judges
// a composite but in what a receiver locked to the pilot outputs: neither the pilot nor the
// 38 kHz carrier (folded to 0 Hz, its mean taken out) reaches the audio band there, so their
// levels and their windows' skirts count for nothing. Its strongest line in the band is a test
// tone from tone_lowest_re_pilot of the pilot up; a weaker one is programme when it carries less
// than tone_power_share of the band's power (hum alone carries nearly all of it). A line counts
// when it reaches tone_minimum_amplitude and its peak bin stands tone_minimum_snr (in amplitude)
// above the band's median bin; noise alone has none.
bool holds_tone_or_programme(const PowerSpectrum& output, double pilot_level) {
  if (output.power.empty()) return false;
  const auto bin_of = [&output](double hz) {
    return std::min(output.power.size() - 1, static_cast<std::size_t>(hz / output.bin_hz));
  };
  const std::size_t first = std::max<std::size_t>(1, bin_of(audio_band_low_hz));
  const std::size_t last = bin_of(audio_band_high_hz);
  if (last <= first) return false;
  const auto band = std::span<const double>(output.power).subspan(first, last - first + 1);
  const std::size_t peak =
      first + static_cast<std::size_t>(std::max_element(band.begin(), band.end()) - band.begin());
  std::vector<double> sorted(band.begin(), band.end());
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double median = sorted[sorted.size() / 2];
  if (output.power[peak] < tone_minimum_snr * tone_minimum_snr * median) return false;
  // A line's power lies in its window's main lobe, band_edge_bins either side of its peak.
  const auto lobe = static_cast<std::size_t>(band_edge_bins);
  double line_power = 0;
  for (std::size_t k = peak - std::min(peak, lobe); k <= std::min(peak + lobe, last); ++k) {
    line_power += output.power[k];
  }
  const double line_amplitude = std::sqrt(2.0 * line_power);
  if (line_amplitude < tone_minimum_amplitude) return false;
  if (line_amplitude >= tone_lowest_re_pilot * pilot_level) return true;
  return line_power < tone_power_share * band_power(output, audio_band_low_hz, audio_band_high_hz);
}

double rms_of(const PowerSpectrum& spectrum, const std::function<double(double)>& gain_squared) {
  return std::sqrt(band_power(spectrum, audio_band_low_hz, audio_band_high_hz, gain_squared));
}

NoiseMeasurement noise_figures(const DecodedSpectra& spectra, double measured_s,
                               double deemphasis_us) {
  const double tau_s = deemphasis_us * 1e-6;
  // The receiver's de-emphasis, a first-order low-pass of time constant τ, as a power gain.
  const auto deemphasis = [tau_s](double f) {
    const double x = 2.0 * std::numbers::pi * f * tau_s;
    return 1.0 / (1.0 + x * x);
  };
  const auto weighted = [&deemphasis](double f) { return deemphasis(f) * a_weighting_power(f); };
  NoiseMeasurement noise;
  noise.deemphasis_us = deemphasis_us;
  noise.measured_s = measured_s;
  noise.left_rms = rms_of(spectra.left, deemphasis);
  noise.right_rms = rms_of(spectra.right, deemphasis);
  noise.mono_rms = rms_of(spectra.mono, deemphasis);
  noise.left_a_rms = rms_of(spectra.left, weighted);
  noise.right_a_rms = rms_of(spectra.right, weighted);
  noise.mono_a_rms = rms_of(spectra.mono, weighted);
  return noise;
}

}  // namespace

NoiseMeasurement noise_of(std::span<const double> composite, double sample_rate_hz, double pilot_hz,
                          double pilot_angle_rad, double deemphasis_us) {
  return noise_figures(decoded_spectra(composite, sample_rate_hz, pilot_hz, pilot_angle_rad),
                       static_cast<double>(composite.size()) / sample_rate_hz, deemphasis_us);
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
  // A pilot, and no calibration carrier: that stretch holds the 38 kHz carrier as strong as the
  // pilot on purpose, as the tone survey tells it.
  if (!m.pilot_frequency_hz || !m.pilot_level || !m.pilot_phasor_rad) return std::nullopt;
  if (m.residual_38k_level.value_or(0) >= calibration_carrier_ratio * *m.pilot_level) {
    return std::nullopt;
  }
  const DecodedSpectra spectra =
      decoded_spectra(samples, sample_rate_hz, *m.pilot_frequency_hz, *m.pilot_phasor_rad);
  if (holds_tone_or_programme(spectra.left, *m.pilot_level) ||
      holds_tone_or_programme(spectra.right, *m.pilot_level)) {
    return std::nullopt;
  }
  NoiseMeasurement noise =
      noise_figures(spectra, static_cast<double>(samples.size()) / sample_rate_hz, deemphasis_us);
  noise.start_s = static_cast<double>(stretch.begin) / sample_rate_hz;
  return noise;
}

}  // namespace mpxcheck
