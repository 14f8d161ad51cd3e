/*
 * Hann-windows a block of samples once, then measures one DFT bin at any frequency, with its phase
 * taken at the block's middle sample. make_windowed_span stores the weighted samples and the
 * window's sum. phasor_at walks the samples in turn_block pieces against one cosine and sine
 * table, then turns each piece's sum by that piece's offset from the middle.
 */
#include "analysis/windowed_span.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "analysis/hann_window.h"
#include "analysis/turn_table.h"

namespace mpxcheck {

namespace {

// Partial sums kept apart, so that the additions do not wait for one another.
constexpr std::size_t lanes = 8;
// Whole pieces split evenly into lanes; only the last, shorter piece needs the tail loop.
static_assert(turn_block % lanes == 0);

}  // namespace

WindowedSpan make_windowed_span(std::span<const double> samples, double sample_rate_hz) {
  WindowedSpan span;
  span.sample_rate_hz = sample_rate_hz;
  const std::size_t n = samples.size();
  // For 4 samples the middle is 1.5, halfway between the second and the third.
  span.middle_index = 0.5 * static_cast<double>(n - 1);
  span.window_sum = hann_sum(n);
  span.weighted.resize(n);
  double* weighted = span.weighted.data();
  for_each_hann_weight(n, [&](std::size_t i, double window) { weighted[i] = samples[i] * window; });
  return span;
}

std::complex<double> phasor_at(const WindowedSpan& span, double frequency_hz) {
  // Radians per sample: 1000 Hz at 192 kHz gives about 0.0327.
  const double step = 2.0 * std::numbers::pi * frequency_hz / span.sample_rate_hz;
  // One table serves every piece, since k restarts at 0 in each.
  const TurnTable turns = make_turn_table(step);
  const double* weighted = span.weighted.data();
  const std::size_t n = span.weighted.size();
  std::complex<double> total = 0;
  for (std::size_t start = 0; start < n; start += turn_block) {
    // The block's sum of w·e^(-j·step·k), k counted from its first sample.
    const std::size_t count = std::min(turn_block, n - start);
    // For 10 samples, 8 go through the lanes and 2 through the tail loop.
    const std::size_t whole = count - count % lanes;
    std::array<double, lanes> lane_re{};
    std::array<double, lanes> lane_im{};
    for (std::size_t k = 0; k < whole; k += lanes) {
      for (std::size_t l = 0; l < lanes; ++l) {
        lane_re[l] += weighted[start + k + l] * turns.cos[k + l];
        lane_im[l] -= weighted[start + k + l] * turns.sin[k + l];
      }
    }
    double re = 0;
    double im = 0;
    for (std::size_t l = 0; l < lanes; ++l) {
      re += lane_re[l];
      im += lane_im[l];
    }
    for (std::size_t k = whole; k < count; ++k) {
      re += weighted[start + k] * turns.cos[k];
      im -= weighted[start + k] * turns.sin[k];
    }
    // A piece starting at 8192 in a span of 8192 samples (middle 4095.5) is turned by -step times
    // 4096.5.
    const double phase = -step * (static_cast<double>(start) - span.middle_index);
    total += std::polar(1.0, phase) * std::complex<double>(re, im);
  }
  // Scaled by 2 over the window's sum, so that a sine of amplitude A at the bin's frequency comes
  // out with a magnitude of about A.
  return total * (2.0 / span.window_sum);
}

}  // namespace mpxcheck
