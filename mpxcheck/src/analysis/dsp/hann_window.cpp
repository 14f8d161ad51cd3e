/*
 * Multiplies samples by their Hann weights one block of turns at a time, using the block's
 * starting cosine and sine from for_each_hann_block. An AVX2 routine handles whole groups of four,
 * and a scalar loop finishes the rest with the same weight formula.
 */
#include "analysis/dsp/hann_window.h"

#include "os/processor.h"

#if MPXCHECK_AVX2_CODE
#include <immintrin.h>
#endif

namespace mpxcheck {

namespace {

#if MPXCHECK_AVX2_CODE
// One block of apply_hann_window, four samples to a register, the weight's arithmetic as in
// for_each_hann_weight; returns how many samples it did (whole groups of four).
[[gnu::target("avx2")]] std::size_t hann_block_avx2(const double* in, double* out,
                                                    const TurnTable& turns, double c, double s,
                                                    std::size_t count) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d cos_start = _mm256_set1_pd(c);
  const __m256d sin_start = _mm256_set1_pd(s);
  std::size_t k = 0;
  // Stops before a partial group, so it never reads past count.
  for (; k + 4 <= count; k += 4) {
    const __m256d turned =
        _mm256_sub_pd(_mm256_mul_pd(cos_start, _mm256_loadu_pd(turns.cos.data() + k)),
                      _mm256_mul_pd(sin_start, _mm256_loadu_pd(turns.sin.data() + k)));
    // Same order of operations as the scalar formula, so each weight matches it to the last bit.
    const __m256d weight = _mm256_sub_pd(half, _mm256_mul_pd(half, turned));
    _mm256_storeu_pd(out + k, _mm256_mul_pd(_mm256_loadu_pd(in + k), weight));
  }
  return k;
}
#endif

}  // namespace

void apply_hann_window(std::span<const double> samples, double* out) {
  for_each_hann_block(samples.size(), [&](std::size_t start, std::size_t count, double c, double s,
                                          const TurnTable& turns) {
    const double* in = samples.data() + start;
    double* to = out + start;
    std::size_t k = 0;
#if MPXCHECK_AVX2_CODE
    // The scalar loop resumes at the returned k. For a count of 10, AVX2 does 8 and the loop does
    // 2; without AVX2, k stays 0.
    if (use_avx2()) k = hann_block_avx2(in, to, turns, c, s, count);
#endif
    for (; k < count; ++k) to[k] = in[k] * (0.5 - 0.5 * (c * turns.cos[k] - s * turns.sin[k]));
  });
}

}  // namespace mpxcheck
