#include "analysis/levels/channel_levels.h"

#include <algorithm>
#include <cmath>

#include "os/processor.h"

#if MPXCHECK_AVX2_CODE
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpxcheck {

namespace {

using Lanes = std::array<double, sum_lanes>;
using CountLanes = std::array<std::uint64_t, sum_lanes>;

// What a piece between two boundaries holds besides its sum of squares (which goes to the lanes).
struct PieceSums {
  double largest = 0;
  std::uint64_t over = 0;        // above the overdeviation magnitude
  std::uint64_t at_rail = 0;     // between the rails, in runs or not
  std::uint64_t below_rail = 0;  // in the band below the rails
};

#if defined(__SSE2__)
// The whole groups of sum_lanes samples of sum_piece's loop, two lanes to a vector register: the
// same sums in the same lanes, so the same results to the last bit, in less than half the time
// (the compiler does not vectorise that loop by itself). Adjacent samples (`stride` 1) load two at
// a time; a channel of an interleaved file (every stride-th sample) one into each half.
template <bool adjacent>
void sum_groups_sse2(const double* sample, std::size_t whole, std::size_t stride,
                     const LevelThresholds& thresholds, Lanes& energy, Lanes& largest,
                     CountLanes& over) {
  static_assert(sum_lanes == 4);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d over_magnitude = _mm_set1_pd(thresholds.overdeviation_magnitude);
  __m128d energy_a = _mm_loadu_pd(energy.data()), energy_b = _mm_loadu_pd(energy.data() + 2);
  __m128d largest_a = _mm_loadu_pd(largest.data()), largest_b = _mm_loadu_pd(largest.data() + 2);
  // A true comparison is all ones, -1 as an integer: subtracting it counts one.
  __m128i over_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over.data()));
  __m128i over_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over.data() + 2));
  const auto load = [&](std::size_t i) {
    if constexpr (adjacent) return _mm_loadu_pd(sample + i);
    return _mm_loadh_pd(_mm_load_sd(sample + i * stride), sample + (i + 1) * stride);
  };
  const auto add = [&](__m128d value, __m128d& e, __m128d& l, __m128i& o) {
    const __m128d magnitude = _mm_andnot_pd(sign, value);
    e = _mm_add_pd(e, _mm_mul_pd(value, value));
    l = _mm_max_pd(l, magnitude);
    o = _mm_sub_epi64(o, _mm_castpd_si128(_mm_cmpgt_pd(magnitude, over_magnitude)));
  };
  for (std::size_t i = 0; i < whole; i += sum_lanes) {
    add(load(i), energy_a, largest_a, over_a);
    add(load(i + 2), energy_b, largest_b, over_b);
  }
  _mm_storeu_pd(energy.data(), energy_a);
  _mm_storeu_pd(energy.data() + 2, energy_b);
  _mm_storeu_pd(largest.data(), largest_a);
  _mm_storeu_pd(largest.data() + 2, largest_b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(over.data()), over_a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(over.data() + 2), over_b);
}
#endif

#if MPXCHECK_AVX2_CODE
// sum_groups_sse2 of adjacent samples with the four lanes in one AVX2 register: the same sums, in
// about two thirds of the time.
[[gnu::target("avx2")]] void sum_adjacent_avx2(const double* sample, std::size_t whole,
                                               const LevelThresholds& thresholds, Lanes& energy,
                                               Lanes& largest, CountLanes& over) {
  static_assert(sum_lanes == 4);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d over_magnitude = _mm256_set1_pd(thresholds.overdeviation_magnitude);
  __m256d energy_sum = _mm256_loadu_pd(energy.data());
  __m256d largest_of = _mm256_loadu_pd(largest.data());
  __m256i over_count = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(over.data()));
  for (std::size_t i = 0; i < whole; i += sum_lanes) {
    const __m256d value = _mm256_loadu_pd(sample + i);
    const __m256d magnitude = _mm256_andnot_pd(sign, value);
    energy_sum = _mm256_add_pd(energy_sum, _mm256_mul_pd(value, value));
    largest_of = _mm256_max_pd(largest_of, magnitude);
    over_count = _mm256_sub_epi64(
        over_count, _mm256_castpd_si256(_mm256_cmp_pd(magnitude, over_magnitude, _CMP_GT_OQ)));
  }
  _mm256_storeu_pd(energy.data(), energy_sum);
  _mm256_storeu_pd(largest.data(), largest_of);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(over.data()), over_count);
}
#endif

// Sums `count` samples `stride` apart, the first of them in lane `first_lane`, their squares into
// `energy`'s lanes: those up to the next lane 0 one at a time, then whole groups of sum_lanes in
// the vector loops, then the rest.
PieceSums sum_piece(const double* sample, std::size_t count, std::size_t stride,
                    std::size_t first_lane, const LevelThresholds& thresholds,
                    Lanes& energy_lanes) {
  Lanes energy = energy_lanes;
  Lanes largest{};
  CountLanes over{};
  const auto add = [&](std::size_t lane, double value) {
    const double magnitude = std::abs(value);
    energy[lane] += value * value;
    largest[lane] = std::max(largest[lane], magnitude);
    over[lane] += overdeviated(magnitude, thresholds) ? 1 : 0;
  };
  const std::size_t head = std::min(count, (sum_lanes - first_lane) % sum_lanes);
  for (std::size_t i = 0; i < head; ++i) add(first_lane + i, sample[i * stride]);
  const double* group = sample + head * stride;
  const std::size_t whole = (count - head) - (count - head) % sum_lanes;
#if MPXCHECK_AVX2_CODE
  if (stride == 1 && use_avx2()) {
    sum_adjacent_avx2(group, whole, thresholds, energy, largest, over);
  } else
#endif
#if defined(__SSE2__)
      if (stride == 1) {
    sum_groups_sse2<true>(group, whole, stride, thresholds, energy, largest, over);
  } else {
    sum_groups_sse2<false>(group, whole, stride, thresholds, energy, largest, over);
  }
#else
  for (std::size_t i = 0; i < whole; i += sum_lanes) {
    for (std::size_t l = 0; l < sum_lanes; ++l) add(l, group[(i + l) * stride]);
  }
#endif
  for (std::size_t i = head + whole; i < count; ++i) add(i - head - whole, sample[i * stride]);
  energy_lanes = energy;
  PieceSums sums;
  for (std::size_t l = 0; l < sum_lanes; ++l) {
    sums.largest = std::max(sums.largest, largest[l]);
    sums.over += over[l];
  }
  // The rails and the band below them lie within a fraction of a dB of full scale: only a piece
  // whose largest sample reaches the band is looked at again for them, so that the loop every
  // sample goes through stays free of their comparisons.
  if (sums.largest >= thresholds.below_rail_low) {
    for (std::size_t i = 0; i < count; ++i) {
      const double magnitude = std::abs(sample[i * stride]);
      sums.at_rail += at_rail(magnitude, thresholds) ? 1 : 0;
      sums.below_rail += below_rail(magnitude, thresholds) ? 1 : 0;
    }
  }
  return sums;
}

}  // namespace

LevelMeter::LevelMeter(double sample_rate_hz, const LevelThresholds& thresholds,
                       bool keep_level_blocks)
    : thresholds_(thresholds),
      second_samples_(static_cast<std::size_t>(sample_rate_hz)),
      silence_block_(samples_in(silence_block_s, sample_rate_hz)),
      block_samples_(samples_in(level_block_s, sample_rate_hz)),
      keep_level_blocks_(keep_level_blocks) {}

// The samples go in pieces that end at the boundaries, so that the loop over a piece's samples
// does nothing but sum and compare.
void LevelMeter::add(std::span<const double> interleaved, std::size_t stride, std::size_t count) {
  const double* sample = interleaved.data();
  while (count > 0) {
    const bool in_signal = first_loud_block_.has_value();
    std::size_t run = std::min({count, silence_block_ - in_silence_block_, room()});
    if (in_signal) run = std::min(run, block_samples_ - in_block_);
    const PieceSums sums =
        sum_piece(sample, run, stride, since_boundary_ % sum_lanes, thresholds_, lanes_);
    follow_runs(sample, run, stride, sums.at_rail > 0, sums.over > 0);
    rails_.at_rail += sums.at_rail;
    rails_.below_rail += sums.below_rail;
    second_.peak = std::max(second_.peak, sums.largest);
    second_.samples_overdeviated += sums.over;
    silence_block_loud_ |= sums.largest >= silence_threshold;
    sample += run * stride;
    count -= run;
    position_ += run;
    since_boundary_ += run;
    second_.samples += run;
    in_silence_block_ += run;
    const bool block_ends = in_signal && (in_block_ += run) == block_samples_;
    if (block_ends || in_silence_block_ == silence_block_ || room() == 0) add_up_lanes();
    if (block_ends) {
      if (keep_level_blocks_) level_blocks_.push_back(block_energy_);
      block_energy_ = 0;
      in_block_ = 0;
    }
    if (in_silence_block_ == silence_block_) end_silence_block();
  }
}

// The runs at the rails and of overdeviation, followed sample by sample only where the piece's
// sums found such samples (`any_at_rail`, `any_over`).
void LevelMeter::follow_runs(const double* sample, std::size_t count, std::size_t stride,
                             bool any_at_rail, bool any_over) {
  if (!any_at_rail) {
    rail_run_ = 0;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const bool on_rail = at_rail(std::abs(sample[i * stride]), thresholds_);
      rails_.in_runs += into_rail_runs(rail_run_, on_rail);
    }
  }
  if (!any_over) {
    over_run_ = 0;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const bool over = overdeviated(std::abs(sample[i * stride]), thresholds_);
      follow_run(over_run_, second_.overdeviation_longest, over);
    }
  }
}

// At a boundary: the lanes' sum of squares goes to the second, and to the level block, or before
// the signal starts, to the silence block (it opens the first level block if this silence block
// turns out to be loud).
void LevelMeter::add_up_lanes() {
  double energy = 0;
  for (double& lane : lanes_) {
    energy += lane;
    lane = 0;
  }
  second_.energy += energy;
  (first_loud_block_ ? block_energy_ : silence_block_energy_) += energy;
  since_boundary_ = 0;
}

// At the end of each silence block: the signal starts with the first block holding a sample at
// or above the silence threshold and ends with the last. The level blocks start with the signal,
// so the first loud block's energy, summed while it was not yet known to be loud, opens them.
void LevelMeter::end_silence_block() {
  if (silence_block_loud_) {
    const std::size_t index = (position_ - 1) / silence_block_;
    if (!first_loud_block_) {
      first_loud_block_ = index;
      block_energy_ = silence_block_energy_;
      in_block_ = in_silence_block_;
    }
    last_loud_block_ = index;
  }
  silence_block_loud_ = false;
  silence_block_energy_ = 0;
  in_silence_block_ = 0;
}

SecondSums LevelMeter::end_second() {
  SecondSums second = second_;
  second.samples_clipped = clipped_in_second(rails_);
  second_ = SecondSums{};
  rails_ = RailCounts{};
  return second;
}

// The channel's end is a boundary too.
SecondSums LevelMeter::finish() {
  if (since_boundary_ > 0) add_up_lanes();
  if (in_silence_block_ > 0) end_silence_block();
  return end_second();
}

std::optional<SampleSpan> LevelMeter::signal() const {
  if (!first_loud_block_) return std::nullopt;
  return SampleSpan{*first_loud_block_ * silence_block_,
                    std::min(position_, (last_loud_block_ + 1) * silence_block_)};
}

}  // namespace mpxcheck
