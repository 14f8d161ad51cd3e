// The one window both the spectrum and the single-frequency phasors use, so their levels agree.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>

#include "analysis/dsp/turn_table.h"

namespace mpxcheck {

// Calls visit_block(start, count, c, s, turns) for each block of at most turn_block samples of
// n, in order: the Hann weight of sample start + k (k below count) is
// 0.5 - 0.5·(c·turns.cos[k] - s·turns.sin[k]), the cosine of its angle taken from the block's
// first by a table of turns (a sine per sample took longer than the measurements that use the
// window).
template <typename VisitBlock>
void for_each_hann_block(std::size_t n, VisitBlock visit_block) {
  const double step = 2.0 * std::numbers::pi / static_cast<double>(n);
  const TurnTable turns = make_turn_table(step);
  for (std::size_t start = 0; start < n; start += turn_block) {
    const double angle = step * (static_cast<double>(start) + 0.5);
    visit_block(start, std::min(turn_block, n - start), std::cos(angle), std::sin(angle), turns);
  }
}

// Calls visit(i, w) for every sample i of n, in order, with w its weight under a Hann window,
// sin²(π (i + ½) / n) = (1 - cos(2π (i + ½) / n)) / 2: symmetric about the middle of the
// stretch, never exactly zero at its ends, so every sample counts.
template <typename Visit>
void for_each_hann_weight(std::size_t n, Visit visit) {
  for_each_hann_block(
      n, [&](std::size_t start, std::size_t count, double c, double s, const TurnTable& turns) {
        for (std::size_t k = 0; k < count; ++k) {
          // cos(angle + k·step)
          visit(start + k, 0.5 - 0.5 * (c * turns.cos[k] - s * turns.sin[k]));
        }
      });
}

// out[i] = samples[i] · w_i for every sample, w_i the weight for_each_hann_weight gives (the same
// product to the last bit), four samples at a time where the processor has AVX2. `out` holds
// samples.size() values and may be `samples` itself.
void apply_hann_window(std::span<const double> samples, double* out);

// The sum of the n weights: exactly n/2 for n ≥ 2, since the cosines sum to zero.
inline double hann_sum(std::size_t n) { return n >= 2 ? 0.5 * static_cast<double>(n) : 1.0 * n; }

// The sum of the n squared weights: 3n/8 for n ≥ 3 (exactly, in exact arithmetic), since with
// x = 2π (i + ½) / n, sin⁴(x/2) = 3/8 - cos(x)/2 + cos(2x)/8 and both cosines sum to zero.
inline double hann_power_sum(std::size_t n) {
  if (n >= 3) return 0.375 * static_cast<double>(n);
  return n == 2 ? 0.5 : static_cast<double>(n);  // one weight of 1, or two of 1/2
}

}  // namespace mpxcheck
