/*
 * Builds a Hann-weighted copy of a stretch once with make_windowed_span, then evaluates its
 * Fourier sum at arbitrary frequencies with phasors_at. The stretch is walked in blocks of
 * turn_block samples. For each block and frequency, the sum of weight times e^(-j·step·k) comes
 * from that frequency's turn table, split across eight lane sums by block_lanes (AVX2 or
 * LanePair). Each block's result is rotated from its first sample to the stretch's middle, then
 * added in. The totals are scaled by 2/window_sum. phasor_at is the one-frequency case, so both
 * give identical values.
 */
#include "analysis/dsp/windowed_span.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "analysis/dsp/hann_window.h"
#include "analysis/dsp/lane_pair.h"
#include "analysis/dsp/turn_table.h"
#include "os/huge_pages.h"
#include "os/processor.h"

#if MPXCHECK_AVX2_CODE
#include <immintrin.h>
#endif

namespace mpxcheck {

namespace {

// Partial sums kept apart, so that the additions do not wait for one another.
constexpr std::size_t lanes = 8;
// Every block but the last splits into whole groups of lanes, and the portable path needs lanes in
// pairs.
static_assert(turn_block % lanes == 0 && lanes % 2 == 0);

#if MPXCHECK_AVX2_CODE
// The lanes of a block's sums below, four to an AVX2 register: each lane's arithmetic as there.
[[gnu::target("avx2")]] void block_lanes_avx2(const double* weighted, const double* cos,
                                              const double* sin, std::size_t whole,
                                              std::array<double, lanes>& lane_re,
                                              std::array<double, lanes>& lane_im) {
  static_assert(lanes == 8);
  __m256d re_low = _mm256_setzero_pd(), re_high = _mm256_setzero_pd();
  __m256d im_low = _mm256_setzero_pd(), im_high = _mm256_setzero_pd();
  // `whole` is a multiple of lanes, so the loads at k+4 to k+7 stay within it.
  for (std::size_t k = 0; k < whole; k += lanes) {
    const __m256d w_low = _mm256_loadu_pd(weighted + k);
    const __m256d w_high = _mm256_loadu_pd(weighted + k + 4);
    re_low = _mm256_add_pd(re_low, _mm256_mul_pd(w_low, _mm256_loadu_pd(cos + k)));
    re_high = _mm256_add_pd(re_high, _mm256_mul_pd(w_high, _mm256_loadu_pd(cos + k + 4)));
    // Subtracting w·sin gives the imaginary part of w·e^(-jθ) = w·(cos θ - j sin θ).
    im_low = _mm256_sub_pd(im_low, _mm256_mul_pd(w_low, _mm256_loadu_pd(sin + k)));
    im_high = _mm256_sub_pd(im_high, _mm256_mul_pd(w_high, _mm256_loadu_pd(sin + k + 4)));
  }
  _mm256_storeu_pd(lane_re.data(), re_low);
  _mm256_storeu_pd(lane_re.data() + 4, re_high);
  _mm256_storeu_pd(lane_im.data(), im_low);
  _mm256_storeu_pd(lane_im.data() + 4, im_high);
}
#endif

// The lanes of a block's sums of w·cos and -w·sin over its `whole` first samples.
void block_lanes(const double* weighted, const double* cos, const double* sin, std::size_t whole,
                 std::array<double, lanes>& lane_re, std::array<double, lanes>& lane_im) {
#if MPXCHECK_AVX2_CODE
  // Both paths leave lane l holding the samples whose offset in the group is l, so the lanes are
  // added up the same way afterwards.
  if (use_avx2()) {
    block_lanes_avx2(weighted, cos, sin, whole, lane_re, lane_im);
    return;
  }
#endif
  // Each LanePair holds two adjacent lanes: pair p covers lanes 2p and 2p+1.
  constexpr std::size_t pairs = lanes / 2;
  std::array<LanePair, pairs> pair_re;
  std::array<LanePair, pairs> pair_im;
  pair_re.fill(LanePair::zero());
  pair_im.fill(LanePair::zero());
  for (std::size_t k = 0; k < whole; k += lanes) {
    for (std::size_t p = 0; p < pairs; ++p) {
      const std::size_t at = k + 2 * p;
      const LanePair w = LanePair::load(weighted + at);
      pair_re[p] = pair_re[p] + w * LanePair::load(cos + at);
      pair_im[p] = pair_im[p] - w * LanePair::load(sin + at);
    }
  }
  for (std::size_t p = 0; p < pairs; ++p) {
    pair_re[p].store(lane_re.data() + 2 * p);
    pair_im[p].store(lane_im.data() + 2 * p);
  }
}

}  // namespace

WindowedSpan make_windowed_span(std::span<const double> samples, double sample_rate_hz) {
  WindowedSpan span;
  span.sample_rate_hz = sample_rate_hz;
  const std::size_t n = samples.size();
  // Phases are measured from this index. For n = 4 it is 1.5; for n = 5 it is 2.0.
  span.middle_index = 0.5 * static_cast<double>(n - 1);
  span.window_sum = hann_sum(n);
  // Every sample is written below: no zeros first.
  span.weighted = std::make_unique_for_overwrite<double[]>(n);
  advise_huge_pages(span.weighted.get(), n * sizeof(double));
  span.size = n;
  double* weighted = span.weighted.get();
  apply_hann_window(samples, weighted);
  return span;
}

std::vector<std::complex<double>> phasors_at(const WindowedSpan& span,
                                             std::span<const double> frequencies_hz) {
  const std::size_t lines = frequencies_hz.size();
  std::vector<double> steps;
  std::vector<TurnTable> turns;
  for (const double frequency_hz : frequencies_hz) {
    // This is the phase advance per sample in radians, e.g. 19 kHz at 192 kHz gives
    // 2π·19000/192000 ≈ 0.622.
    steps.push_back(2.0 * std::numbers::pi * frequency_hz / span.sample_rate_hz);
    turns.push_back(make_turn_table(steps.back()));
  }
  const double* weighted = span.weighted.get();
  const std::size_t n = span.size;
  std::vector<std::complex<double>> totals(lines);
  // Block by block, every frequency's sum over a block while the block is in the cache: the
  // samples are read from memory once, however many lines are measured.
  for (std::size_t start = 0; start < n; start += turn_block) {
    // Only the last block can be short. For n = 1003, the block at 512 holds 491 samples: whole is
    // 488, and three samples are left for the scalar tail.
    const std::size_t count = std::min(turn_block, n - start);
    const std::size_t whole = count - count % lanes;
    for (std::size_t line = 0; line < lines; ++line) {
      // The block's sum of w·e^(-j·step·k), k counted from its first sample.
      const TurnTable& table = turns[line];
      std::array<double, lanes> lane_re;
      std::array<double, lanes> lane_im;
      block_lanes(weighted + start, table.cos.data(), table.sin.data(), whole, lane_re, lane_im);
      double re = 0;
      double im = 0;
      for (std::size_t l = 0; l < lanes; ++l) {
        re += lane_re[l];
        im += lane_im[l];
      }
      for (std::size_t k = whole; k < count; ++k) {
        re += weighted[start + k] * table.cos[k];
        im -= weighted[start + k] * table.sin[k];
      }
      // The block sum counts k from the block's first sample, so it is turned to count from the
      // middle. For n = 1000 and start = 512, that is 12.5 samples past the middle.
      const double phase = -steps[line] * (static_cast<double>(start) - span.middle_index);
      totals[line] += std::polar(1.0, phase) * std::complex<double>(re, im);
    }
  }
  // Dividing by the window's sum and doubling makes a sine of peak amplitude a read a.
  for (std::complex<double>& total : totals) total *= 2.0 / span.window_sum;
  return totals;
}

std::complex<double> phasor_at(const WindowedSpan& span, double frequency_hz) {
  // A one-element array serves as the span of frequencies.
  const double frequency[] = {frequency_hz};
  return phasors_at(span, frequency).front();
}

}  // namespace mpxcheck
