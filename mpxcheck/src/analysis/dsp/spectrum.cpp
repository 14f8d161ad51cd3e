#include "analysis/dsp/spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

#include "analysis/dsp/hann_window.h"
#include "analysis/dsp/real_fft.h"

namespace mpxcheck {

namespace {

std::size_t bin_of(const Spectrum& spectrum, double frequency_hz) {
  const double bin = std::round(frequency_hz / spectrum.bin_hz);
  if (bin <= 0) return 0;
  return std::min(spectrum.amplitude.size() - 1, static_cast<std::size_t>(bin));
}

// FFTW ends the process (abort) when an allocation fails, so its memory is made sure of first: the
// buffers and the plan of an n-point real FFT take well under this many bytes, and an allocation
// of that size that fails here throws std::bad_alloc, which the caller reports with the file.
constexpr std::size_t fft_memory_bytes_per_point = 64;
constexpr std::size_t fft_memory_margin_bytes = 4u << 20;

}  // namespace

void require_fft_memory(std::size_t n) {
  const std::size_t bytes = n * fft_memory_bytes_per_point + fft_memory_margin_bytes;
  std::unique_ptr<char[]> probe(new char[bytes]);
  // One byte written through a volatile pointer keeps the compiler from leaving the allocation
  // out; the other pages are never touched (a limit such as ulimit -v counts address space).
  *static_cast<volatile char*>(probe.get()) = 0;
}

std::size_t spectrum_fft_size(double sample_rate_hz, std::size_t available) {
  std::size_t size = 16;
  while (static_cast<double>(sample_rate_hz) / static_cast<double>(size) > longest_bin_hz &&
         size * 2 <= available) {
    size *= 2;
  }
  return size;
}

Spectrum averaged_spectrum(std::span<const double> samples, double sample_rate_hz) {
  Spectrum spectrum;
  const std::size_t n = spectrum_fft_size(sample_rate_hz, samples.size());
  const std::size_t bins = n / 2 + 1;
  spectrum.fft_size = n;
  spectrum.bin_hz = sample_rate_hz / static_cast<double>(n);

  std::vector<double> window(n);
  double window_sum = 0;
  for_each_hann_weight(n, [&](std::size_t i, double w) {
    window[i] = w;
    window_sum += w;
  });

  RealFft fft(n);
  const std::span<double> input = fft.input();
  const std::span<const std::complex<double>> output = fft.output();
  std::vector<double> power(bins, 0.0);  // stays zero for fewer than n samples
  const std::size_t hop = n / 2;
  for (std::size_t start = 0; start + n <= samples.size(); start += hop) {
    for (std::size_t i = 0; i < n; ++i) input[i] = samples[start + i] * window[i];
    fft.execute();
    for (std::size_t k = 0; k < bins; ++k) power[k] += std::norm(output[k]);
    ++spectrum.averages;
  }
  spectrum.amplitude.resize(bins);
  if (spectrum.averages == 0) return spectrum;
  const double scale = 2.0 / window_sum;
  for (std::size_t k = 0; k < bins; ++k) {
    spectrum.amplitude[k] = std::sqrt(power[k] / static_cast<double>(spectrum.averages)) * scale;
  }
  return spectrum;
}

std::optional<SpectralPeak> strongest_peak(const Spectrum& spectrum, double low_hz,
                                           double high_hz) {
  const std::size_t low = std::max<std::size_t>(1, bin_of(spectrum, low_hz));
  const std::size_t high = std::min(spectrum.amplitude.size() - 2, bin_of(spectrum, high_hz));
  if (low > high) return std::nullopt;
  std::size_t best = low;
  for (std::size_t k = low; k <= high; ++k) {
    if (spectrum.amplitude[k] > spectrum.amplitude[best]) best = k;
  }
  // Parabola through the logarithms of the peak bin and its neighbours.
  const double before = std::log(spectrum.amplitude[best - 1] + 1e-300);
  const double at = std::log(spectrum.amplitude[best] + 1e-300);
  const double after = std::log(spectrum.amplitude[best + 1] + 1e-300);
  const double curvature = before - 2 * at + after;
  const double shift =
      curvature < 0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
  return SpectralPeak{(static_cast<double>(best) + shift) * spectrum.bin_hz,
                      spectrum.amplitude[best]};
}

double amplitude_near(const Spectrum& spectrum, double frequency_hz) {
  const std::size_t centre = bin_of(spectrum, frequency_hz);
  double strongest = spectrum.amplitude[centre];
  if (centre > 0) strongest = std::max(strongest, spectrum.amplitude[centre - 1]);
  if (centre + 1 < spectrum.amplitude.size()) {
    strongest = std::max(strongest, spectrum.amplitude[centre + 1]);
  }
  return strongest;
}

double median_amplitude(const Spectrum& spectrum, double low_hz, double high_hz) {
  const std::size_t low = bin_of(spectrum, low_hz);
  const std::size_t high = bin_of(spectrum, high_hz);
  if (low > high) return 0;
  std::vector<double> values(spectrum.amplitude.begin() + static_cast<std::ptrdiff_t>(low),
                             spectrum.amplitude.begin() + static_cast<std::ptrdiff_t>(high) + 1);
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace mpxcheck
