#include "analysis/dsp/frequency_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

#include "analysis/dsp/lane_pair.h"
#include "analysis/dsp/maximise.h"
#include "analysis/dsp/windowed_span.h"
#include "os/processor.h"

#if MPXCHECK_AVX2_CODE
#include <immintrin.h>
#endif

namespace mpxcheck {

namespace {

using Phasor = std::complex<double>;

constexpr double first_stretch_s = 0.25;
constexpr std::size_t stretch_growth = 4;
// Each shorter stretch only has to bring the estimate well within a bin of the next one, which
// is stretch_growth times narrower; the whole stretch's maximum is found to a small fraction of a
// millihertz.
constexpr double passing_tolerance_bins = 0.01;
constexpr double final_tolerance_bins = 1e-4;
static_assert(passing_tolerance_bins * stretch_growth < 0.1);

// The searches look at most one bin from where they start, a turn of 2π / n radians a sample for
// a stretch of n samples. Blocks are kept short enough that this turns a block's end against its
// middle by at most this many radians, so that the neglected term of the block's expansion,
// (δu)³ / 6, stays below 1.1e-8 of the stretch's weight.
constexpr double largest_block_turn_rad = 4e-3;
constexpr std::size_t lanes = 4;
static_assert(lanes % 2 == 0);

// A windowed stretch turned down by a fixed frequency ω0 and summed in blocks, keeping three
// moments of each block: with u a sample's distance from its block's middle and z the turned
// samples, Σz, Σu·z and Σu²·z. Near ω0, e^(-jδu) ≈ 1 - jδu - δ²u²/2 within a block, so the
// stretch's phasor at ω0 + δ costs a few operations per block instead of one per sample: a
// search evaluates it many times for the price of a pass or two over the samples.
struct TurnedBlocks {
  std::vector<std::array<Phasor, 3>> moments;  // per block, each turned to the stretch's middle
  std::size_t block = 0;                       // samples per block
  double first_middle = 0;  // the first block's middle, in samples after the stretch's middle
  double scale = 0;         // 2 / the window's sum, as phasor_at
};

using BlockLanes = std::array<std::array<double, lanes>, 6>;

#if MPXCHECK_AVX2_CODE
// The six sums of block_moments below, the four lanes of each in one AVX2 register: each lane's
// arithmetic as there.
[[gnu::target("avx2")]] void block_moments_avx2(const double* y, const double* u, const double* c,
                                                const double* s, std::size_t whole,
                                                BlockLanes& part) {
  static_assert(lanes == 4);
  const __m256d sign = _mm256_set1_pd(-0.0);
  __m256d sum_re = _mm256_setzero_pd(), sum_im = _mm256_setzero_pd();
  __m256d sum_u_re = _mm256_setzero_pd(), sum_u_im = _mm256_setzero_pd();
  __m256d sum_uu_re = _mm256_setzero_pd(), sum_uu_im = _mm256_setzero_pd();
  for (std::size_t k = 0; k < whole; k += lanes) {
    const __m256d yk = _mm256_loadu_pd(y + k);
    const __m256d uk = _mm256_loadu_pd(u + k);
    const __m256d re = _mm256_mul_pd(yk, _mm256_loadu_pd(c + k));
    const __m256d im = _mm256_mul_pd(_mm256_xor_pd(yk, sign), _mm256_loadu_pd(s + k));
    const __m256d u_re = _mm256_mul_pd(uk, re);
    const __m256d u_im = _mm256_mul_pd(uk, im);
    sum_re = _mm256_add_pd(sum_re, re);
    sum_im = _mm256_add_pd(sum_im, im);
    sum_u_re = _mm256_add_pd(sum_u_re, u_re);
    sum_u_im = _mm256_add_pd(sum_u_im, u_im);
    sum_uu_re = _mm256_add_pd(sum_uu_re, _mm256_mul_pd(uk, u_re));
    sum_uu_im = _mm256_add_pd(sum_uu_im, _mm256_mul_pd(uk, u_im));
  }
  _mm256_storeu_pd(part[0].data(), sum_re);
  _mm256_storeu_pd(part[1].data(), sum_im);
  _mm256_storeu_pd(part[2].data(), sum_u_re);
  _mm256_storeu_pd(part[3].data(), sum_u_im);
  _mm256_storeu_pd(part[4].data(), sum_uu_re);
  _mm256_storeu_pd(part[5].data(), sum_uu_im);
}
#endif

// A block's three moments over its `whole` first samples, re and im of each kept in lanes.
void block_moments(const double* y, const double* u, const double* c, const double* s,
                   std::size_t whole, BlockLanes& part) {
#if MPXCHECK_AVX2_CODE
  if (use_avx2()) {
    block_moments_avx2(y, u, c, s, whole, part);
    return;
  }
#endif
  // Six sums, re and im of the three moments, each kept in lanes, two to a register.
  constexpr std::size_t pairs = lanes / 2;
  std::array<std::array<LanePair, pairs>, 6> pair;
  for (std::array<LanePair, pairs>& sums : pair) sums.fill(LanePair::zero());
  for (std::size_t k = 0; k < whole; k += lanes) {
    for (std::size_t p = 0; p < pairs; ++p) {
      const std::size_t at = k + 2 * p;
      const LanePair yk = LanePair::load(y + at);
      const LanePair uk = LanePair::load(u + at);
      const LanePair re = yk * LanePair::load(c + at);
      const LanePair im = -yk * LanePair::load(s + at);
      const LanePair u_re = uk * re;
      const LanePair u_im = uk * im;
      pair[0][p] = pair[0][p] + re;
      pair[1][p] = pair[1][p] + im;
      pair[2][p] = pair[2][p] + u_re;
      pair[3][p] = pair[3][p] + u_im;
      pair[4][p] = pair[4][p] + uk * u_re;
      pair[5][p] = pair[5][p] + uk * u_im;
    }
  }
  for (std::size_t m = 0; m < 6; ++m) {
    for (std::size_t p = 0; p < pairs; ++p) pair[m][p].store(part[m].data() + 2 * p);
  }
}

// The turned blocks of several lines at once, `steps` their frequencies in radians a sample: block
// by block, every line's moments while the block is in the cache, so that the samples are read
// from memory once.
std::vector<TurnedBlocks> turn_down(const WindowedSpan& span, std::span<const double> steps,
                                    std::size_t block) {
  const double half = 0.5 * static_cast<double>(block - 1);
  std::vector<double> u(block);
  for (std::size_t k = 0; k < block; ++k) u[k] = static_cast<double>(k) - half;
  std::vector<TurnedBlocks> turned(steps.size());
  std::vector<std::vector<double>> cos(steps.size(), std::vector<double>(block));
  std::vector<std::vector<double>> sin(steps.size(), std::vector<double>(block));
  for (std::size_t line = 0; line < steps.size(); ++line) {
    turned[line].block = block;
    turned[line].first_middle = half - span.middle_index;
    turned[line].scale = 2.0 / span.window_sum;
    for (std::size_t k = 0; k < block; ++k) {
      const double angle = steps[line] * static_cast<double>(k);
      cos[line][k] = std::cos(angle);
      sin[line][k] = std::sin(angle);
    }
  }
  const double* weighted = span.weighted.get();
  const std::size_t n = span.size;
  for (std::size_t start = 0; start < n; start += block) {
    const std::size_t count = std::min(block, n - start);
    const std::size_t whole = count - count % lanes;
    const double* y = weighted + start;
    for (std::size_t line = 0; line < steps.size(); ++line) {
      const double* c = cos[line].data();
      const double* s = sin[line].data();
      BlockLanes part;
      block_moments(y, u.data(), c, s, whole, part);
      // The samples after the whole groups, in the first lane.
      for (std::size_t k = whole; k < count; ++k) {
        const double re = y[k] * c[k];
        const double im = -y[k] * s[k];
        const double u_re = u[k] * re;
        const double u_im = u[k] * im;
        part[0][0] += re;
        part[1][0] += im;
        part[2][0] += u_re;
        part[3][0] += u_im;
        part[4][0] += u[k] * u_re;
        part[5][0] += u[k] * u_im;
      }
      std::array<double, 6> sum{};
      for (std::size_t p = 0; p < 6; ++p) {
        for (std::size_t l = 0; l < lanes; ++l) sum[p] += part[p][l];
      }
      const Phasor to_middle =
          std::polar(1.0, -steps[line] * (static_cast<double>(start) - span.middle_index));
      turned[line].moments.push_back({to_middle * Phasor(sum[0], sum[1]),
                                      to_middle * Phasor(sum[2], sum[3]),
                                      to_middle * Phasor(sum[4], sum[5])});
    }
  }
  return turned;
}

// The phasor at ω0 + δ (δ in radians a sample), as phasor_at gives it at that frequency.
Phasor turned_phasor(const TurnedBlocks& turned, double delta) {
  const Phasor linear(0.0, -delta);
  const double square = -0.5 * delta * delta;
  const Phasor advance = std::polar(1.0, -delta * static_cast<double>(turned.block));
  Phasor at_block = std::polar(1.0, -delta * turned.first_middle);
  Phasor total = 0;
  for (const std::array<Phasor, 3>& m : turned.moments) {
    total += at_block * (m[0] + linear * m[1] + square * m[2]);
    at_block *= advance;
  }
  return total * turned.scale;
}

}  // namespace

double refine_frequency(std::span<const double> samples, double sample_rate_hz, double estimate_hz,
                        std::span<const LineOffset> lines, const WindowedSpan* whole) {
  const std::size_t n = samples.size();
  std::size_t length =
      std::min(n, static_cast<std::size_t>(std::llround(first_stretch_s * sample_rate_hz)));
  const double radians_per_hz = 2.0 * std::numbers::pi / sample_rate_hz;
  double frequency = estimate_hz;
  for (;;) {
    std::optional<WindowedSpan> made;
    if (length < n || whole == nullptr) {
      made = make_windowed_span(samples.subspan((n - length) / 2, length), sample_rate_hz);
    }
    const WindowedSpan& span = made ? *made : *whole;
    // δ stays within a bin, 2π / length radians a sample.
    const auto block = std::max<std::size_t>(
        lanes, static_cast<std::size_t>(largest_block_turn_rad * static_cast<double>(length) /
                                        std::numbers::pi));
    std::vector<double> steps;
    for (const LineOffset& line : lines) {
      steps.push_back(radians_per_hz * (line.offset_hz + line.sign * frequency));
    }
    const std::vector<TurnedBlocks> turned = turn_down(span, steps, block);
    const auto power = [&](double f) {
      double sum = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        sum +=
            std::norm(turned_phasor(turned[i], radians_per_hz * lines[i].sign * (f - frequency)));
      }
      return sum;
    };
    // A Hann window's main lobe reaches two bins either side; bracketing one bin either side of
    // an estimate that is within a bin keeps the search on the main lobe.
    const double bin_hz = sample_rate_hz / static_cast<double>(length);
    const double tolerance_bins = length == n ? final_tolerance_bins : passing_tolerance_bins;
    frequency = maximise(power, frequency - bin_hz, frequency + bin_hz, tolerance_bins * bin_hz);
    if (length == n) return frequency;
    length = std::min(n, length * stretch_growth);
  }
}

}  // namespace mpxcheck
