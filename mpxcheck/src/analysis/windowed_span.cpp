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
static_assert(turn_block % lanes == 0);
constexpr double first_stretch_s = 0.25;
constexpr std::size_t stretch_growth = 4;
// The smaller part of a golden section, (3 - sqrt(5)) / 2.
constexpr double golden_step = 0.3819660112501051;
// Each shorter stretch only has to bring the estimate well within a bin of the next one, which
// is stretch_growth times narrower; the whole stretch's maximum is found to a small fraction of a
// millihertz.
constexpr double passing_tolerance_bins = 0.01;
constexpr double final_tolerance_bins = 1e-4;
static_assert(passing_tolerance_bins * stretch_growth < 0.1);

double line_power(const WindowedSpan& span, double frequency_hz,
                  std::span<const LineOffset> lines) {
  double power = 0;
  for (const LineOffset& line : lines) {
    power += std::norm(phasor_at(span, line.offset_hz + line.sign * frequency_hz));
  }
  return power;
}

// Brent's search for the maximum of a function unimodal on [low, high] (R. P. Brent, Algorithms
// for Minimization without Derivatives, 1973): a parabola through the three best points where it
// behaves, a golden-section step where it does not. Near a spectral line's peak the power is
// smooth, so it needs far fewer evaluations than golden sections alone. Returns a point within
// `tolerance` of the maximum.
template <typename Function>
double maximise(Function f, double low, double high, double tolerance) {
  const double step_floor = 0.25 * tolerance;   // smallest step taken
  double x = low + golden_step * (high - low);  // best point so far
  double w = x;                                 // second best
  double v = x;                                 // previous value of w
  double fx = f(x);
  double fw = fx;
  double fv = fx;
  double step = 0;        // the last step taken
  double older_step = 0;  // the step before it
  for (;;) {
    const double middle = 0.5 * (low + high);
    if (std::abs(x - middle) <= 2 * step_floor - 0.5 * (high - low)) return x;
    bool golden = true;
    if (std::abs(older_step) > step_floor) {
      // The vertex of the parabola through (x, fx), (w, fw), (v, fv), as x + p / q.
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) {
        p = -p;
      } else {
        q = -q;
      }
      // Taken only inside the bracket and when it moves less than half the step before last,
      // so that the search keeps shrinking.
      if (std::abs(p) < std::abs(0.5 * q * older_step) && p > q * (low - x) && p < q * (high - x)) {
        older_step = step;
        step = p / q;
        const double u = x + step;
        if (u - low < 2 * step_floor || high - u < 2 * step_floor) {
          step = x < middle ? step_floor : -step_floor;
        }
        golden = false;
      }
    }
    if (golden) {
      older_step = x >= middle ? low - x : high - x;
      step = golden_step * older_step;
    }
    const double u =
        std::abs(step) >= step_floor ? x + step : x + (step > 0 ? step_floor : -step_floor);
    const double fu = f(u);
    if (fu >= fx) {
      (u >= x ? low : high) = x;
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      (u < x ? low : high) = u;
      if (fu >= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu >= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
}

}  // namespace

WindowedSpan make_windowed_span(std::span<const double> samples, double sample_rate_hz) {
  WindowedSpan span;
  span.sample_rate_hz = sample_rate_hz;
  const std::size_t n = samples.size();
  span.middle_index = 0.5 * static_cast<double>(n - 1);
  span.window_sum = hann_sum(n);
  span.weighted.resize(n);
  double* weighted = span.weighted.data();
  for_each_hann_weight(n, [&](std::size_t i, double window) { weighted[i] = samples[i] * window; });
  return span;
}

std::complex<double> phasor_at(const WindowedSpan& span, double frequency_hz) {
  const double step = 2.0 * std::numbers::pi * frequency_hz / span.sample_rate_hz;
  const TurnTable turns = make_turn_table(step);
  const double* weighted = span.weighted.data();
  const std::size_t n = span.weighted.size();
  std::complex<double> total = 0;
  for (std::size_t start = 0; start < n; start += turn_block) {
    // The block's sum of w·e^(-j·step·k), k counted from its first sample.
    const std::size_t count = std::min(turn_block, n - start);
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
    const double phase = -step * (static_cast<double>(start) - span.middle_index);
    total += std::polar(1.0, phase) * std::complex<double>(re, im);
  }
  return total * (2.0 / span.window_sum);
}

double refine_frequency(std::span<const double> samples, double sample_rate_hz, double estimate_hz,
                        std::span<const LineOffset> lines) {
  const std::size_t n = samples.size();
  std::size_t length =
      std::min(n, static_cast<std::size_t>(std::llround(first_stretch_s * sample_rate_hz)));
  double frequency = estimate_hz;
  for (;;) {
    const WindowedSpan span =
        make_windowed_span(samples.subspan((n - length) / 2, length), sample_rate_hz);
    // A Hann window's main lobe reaches two bins either side; bracketing one bin either side of
    // an estimate that is within a bin keeps the search on the main lobe.
    const double bin_hz = sample_rate_hz / static_cast<double>(length);
    const double tolerance_bins = length == n ? final_tolerance_bins : passing_tolerance_bins;
    frequency = maximise([&](double f) { return line_power(span, f, lines); }, frequency - bin_hz,
                         frequency + bin_hz, tolerance_bins * bin_hz);
    if (length == n) return frequency;
    length = std::min(n, length * stretch_growth);
  }
}

}  // namespace mpxcheck
