/*
 * Decodes one stereo output from the composite, turns a stretch into a Hann-windowed one-sided
 * power spectrum, and sums weighted band power from that spectrum. decode_channel regenerates the
 * 38 kHz carrier block by block from the pilot's angle. power_spectrum trims the samples to a
 * length with no prime factors but 2, 3 and 5, taken around their middle, before the FFT.
 * band_power then adds up the bins of the resulting PowerSpectrum, and power_spectrum_bin_hz
 * predicts its bin width without transforming.
 */
#include "analysis/decoding/audio_band.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "analysis/dsp/hann_window.h"
#include "analysis/dsp/real_fft.h"
#include "analysis/dsp/spectrum.h"
#include "analysis/dsp/turn_table.h"

namespace mpxcheck {

namespace {

// The largest length up to n whose only prime factors are 2, 3 and 5, which FFTW transforms
// fastest; a stretch a few samples shorter measures the same.
std::size_t smooth_length(std::size_t n) {
  // Counts down from n: 1000 (2³·5³) is returned as is, and 1001 gives 1000. An n of 0 or 1 skips
  // the loop and comes back unchanged.
  for (std::size_t m = n; m > 1; --m) {
    std::size_t rest = m;
    for (const std::size_t factor : {2, 3, 5}) {
      while (rest % factor == 0) rest /= factor;
    }
    if (rest == 1) return m;
  }
  return n;
}

void remove_mean(std::vector<double>& samples) {
  if (samples.empty()) return;
  double sum = 0;
  for (const double sample : samples) sum += sample;
  const double mean = sum / static_cast<double>(samples.size());
  for (double& sample : samples) sample -= mean;
}

}  // namespace

std::vector<double> decode_channel(std::span<const double> composite, double sample_rate_hz,
                                   double pilot_hz, double pilot_angle_rad, double side) {
  // A sine sin(ωt + ψ) has the phasor e^(j(ψ - π/2)); t counts from the middle of the stretch.
  const double pilot_phase = pilot_angle_rad + 0.5 * std::numbers::pi;
  const double middle_index = 0.5 * static_cast<double>(composite.size() - 1);
  // The carrier's phase advance per sample, twice the pilot's angular step.
  const double step = 2.0 * std::numbers::pi * 2.0 * pilot_hz / sample_rate_hz;
  std::vector<double> channel(composite.size());
  const TurnTable turns = make_turn_table(step);
  for (std::size_t start = 0; start < composite.size(); start += turn_block) {
    // Each block restarts from an exact cos and sin of its first angle and adds the table's k·step
    // by the angle-sum identity, so rounding errors never build up past one block.
    const double angle = step * (static_cast<double>(start) - middle_index) + 2.0 * pilot_phase;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const std::size_t count = std::min(turn_block, composite.size() - start);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = start + k;
      // 2·sin(angle + k·step), the regenerated 38 kHz carrier
      const double carrier = 2.0 * (s * turns.cos[k] + c * turns.sin[k]);
      const double difference = composite[i] * carrier;
      // Only a positive side gives left (sum + difference); any other value gives right.
      channel[i] = side > 0 ? composite[i] + difference : composite[i] - difference;
    }
  }
  remove_mean(channel);
  return channel;
}

double power_spectrum_bin_hz(std::size_t samples, double sample_rate_hz) {
  const std::size_t n = smooth_length(samples);
  // Mirrors power_spectrum's own early return, so both agree on when no spectrum exists.
  return n < 16 ? 0.0 : sample_rate_hz / static_cast<double>(n);
}

PowerSpectrum power_spectrum(std::vector<double> samples, double sample_rate_hz) {
  PowerSpectrum spectrum;
  const std::size_t n = smooth_length(samples.size());
  if (n < 16) return spectrum;
  // Centres the trimmed window: 1003 samples with n = 1000 skip 1 at the start and leave 2 at the
  // end.
  const std::size_t skip = (samples.size() - n) / 2;  // the middle n samples
  const std::size_t bins = n / 2 + 1;
  spectrum.bin_hz = sample_rate_hz / static_cast<double>(n);
  RealFft fft(n);
  const std::span<double> input = fft.input();
  const double window_power = hann_power_sum(n);
  apply_hann_window(std::span<const double>(samples).subspan(skip, n), input.data());
  std::vector<double>().swap(samples);  // clear() would keep the memory
  fft.execute();
  // One-sided: every bin but 0 Hz and Nyquist stands for its negative twin too.
  const double scale = 2.0 / (static_cast<double>(n) * window_power);
  const std::span<const std::complex<double>> output = fft.output();
  spectrum.power.resize(bins);
  for (std::size_t k = 0; k < bins; ++k) spectrum.power[k] = std::norm(output[k]) * scale;
  return spectrum;
}

double band_power(const PowerSpectrum& spectrum, double low_hz, double high_hz,
                  const std::function<double(double)>& gain_squared, double skip_low_hz,
                  double skip_high_hz) {
  if (spectrum.power.empty()) return 0;
  const double margin_hz = band_edge_bins * spectrum.bin_hz;
  // The band is widened by band_edge_bins bins at each end, and bin 0 is never summed. For bin_hz
  // 0.25 over 20–15000 Hz, first = ceil(19.5/0.25) = 78 and last = 15000.5/0.25 = 60002. When last
  // < first, the result is 0.
  const auto first =
      static_cast<std::size_t>(std::max(1.0, std::ceil((low_hz - margin_hz) / spectrum.bin_hz)));
  const auto last = std::min(spectrum.power.size() - 1,
                             static_cast<std::size_t>((high_hz + margin_hz) / spectrum.bin_hz));
  double power = 0;
  for (std::size_t k = first; k <= last; ++k) {
    const double f = static_cast<double>(k) * spectrum.bin_hz;
    // With the default skip of 0 to 0, skip_low is not below skip_high, so no bin is left out.
    if (skip_low_hz < skip_high_hz && f >= skip_low_hz && f <= skip_high_hz) continue;
    power += gain_squared ? spectrum.power[k] * gain_squared(f) : spectrum.power[k];
  }
  return power;
}

}  // namespace mpxcheck
