#include "analysis/decoding/thd.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

#include "analysis/decoding/audio_band.h"
#include "analysis/dsp/turn_table.h"
#include "analysis/dsp/windowed_span.h"

namespace mpxcheck {

Distortion measure_distortion(std::vector<double> channel, double sample_rate_hz, double tone_hz) {
  // The tone and its harmonics in the band, in one pass; the windowed copy of the channel is
  // let go before the spectrum is taken, so that a measurement holds two copies at most.
  const double edge_hz = band_edge_bins * power_spectrum_bin_hz(channel.size(), sample_rate_hz);
  std::vector<double> lines = {tone_hz};
  for (int k = 2; k <= highest_harmonic && k * tone_hz <= audio_band_high_hz + edge_hz; ++k) {
    lines.push_back(k * tone_hz);
  }
  std::vector<std::complex<double>> phasors;
  double middle_index = 0;
  {
    const WindowedSpan span = make_windowed_span(channel, sample_rate_hz);
    phasors = phasors_at(span, lines);
    middle_index = span.middle_index;
  }
  // A stretch holding a·cos(2π f t + θ), t from its middle, gives the phasor a·e^(jθ): the tone
  // is taken out of the channel, which leaves the rest.
  const double amplitude = std::abs(phasors[0]);
  const double phase = std::arg(phasors[0]);
  const double step = 2.0 * std::numbers::pi * tone_hz / sample_rate_hz;
  std::vector<double>& rest = channel;
  const TurnTable turns = make_turn_table(step);
  for (std::size_t start = 0; start < rest.size(); start += turn_block) {
    const double angle = step * (static_cast<double>(start) - middle_index) + phase;
    const double c = amplitude * std::cos(angle);
    const double s = amplitude * std::sin(angle);
    const std::size_t count = std::min(turn_block, rest.size() - start);
    for (std::size_t k = 0; k < count; ++k) {
      rest[start + k] -= c * turns.cos[k] - s * turns.sin[k];  // a·cos(angle + k·step)
    }
  }
  const PowerSpectrum spectrum = power_spectrum(std::move(rest), sample_rate_hz);
  const double others =
      band_power(spectrum, audio_band_low_hz, audio_band_high_hz, {},
                 tone_hz - tone_notch_half_width_hz, tone_hz + tone_notch_half_width_hz);
  double harmonics = 0;
  for (std::size_t k = 1; k < phasors.size(); ++k) harmonics += 0.5 * std::norm(phasors[k]);
  const double whole = 0.5 * amplitude * amplitude + others;
  Distortion distortion;
  if (whole > 0) {
    distortion.thd_n_ratio = std::sqrt(others / whole);
    distortion.thd_ratio = std::sqrt(harmonics / whole);
  }
  return distortion;
}

}  // namespace mpxcheck
