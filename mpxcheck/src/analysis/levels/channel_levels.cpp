#include "analysis/levels/channel_levels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "os/processor.h"

#if MPXCHECK_AVX2_CODE
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpxcheck {

namespace {

// Partial sums kept apart, so that the additions do not wait for one another.
constexpr std::size_t lanes = 4;

struct RunSums {
  double energy = 0;  // sum of squares
  double largest = 0;
  std::uint64_t over = 0;        // above the overdeviation magnitude
  std::uint64_t at_rail = 0;     // between the rails, in runs or not
  std::uint64_t below_rail = 0;  // in the band below the rails
};

#if defined(__SSE2__)
// The whole groups of `lanes` adjacent samples of sum_run's loop, two lanes to a vector register:
// the same sums in the same lanes, so the same results to the last bit, in less than half the
// time (the compiler does not vectorise that loop by itself).
void sum_adjacent(const double* sample, std::size_t whole, const LevelThresholds& thresholds,
                  std::array<double, lanes>& energy, std::array<double, lanes>& largest,
                  std::array<std::uint64_t, lanes>& over) {
  static_assert(lanes == 4);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d over_magnitude = _mm_set1_pd(thresholds.overdeviation_magnitude);
  __m128d energy_a = _mm_setzero_pd(), energy_b = _mm_setzero_pd();
  __m128d largest_a = _mm_setzero_pd(), largest_b = _mm_setzero_pd();
  // A true comparison is all ones, -1 as an integer: subtracting it counts one.
  __m128i over_a = _mm_setzero_si128(), over_b = _mm_setzero_si128();
  const auto add = [&](__m128d value, __m128d& e, __m128d& l, __m128i& o) {
    const __m128d magnitude = _mm_andnot_pd(sign, value);
    e = _mm_add_pd(e, _mm_mul_pd(value, value));
    l = _mm_max_pd(l, magnitude);
    o = _mm_sub_epi64(o, _mm_castpd_si128(_mm_cmpgt_pd(magnitude, over_magnitude)));
  };
  for (std::size_t i = 0; i < whole; i += lanes) {
    add(_mm_loadu_pd(sample + i), energy_a, largest_a, over_a);
    add(_mm_loadu_pd(sample + i + 2), energy_b, largest_b, over_b);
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
// sum_adjacent with the four lanes in one AVX2 register: the same sums, in about two thirds of
// the time.
[[gnu::target("avx2")]] void sum_adjacent_avx2(const double* sample, std::size_t whole,
                                               const LevelThresholds& thresholds,
                                               std::array<double, lanes>& energy,
                                               std::array<double, lanes>& largest,
                                               std::array<std::uint64_t, lanes>& over) {
  static_assert(lanes == 4);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d over_magnitude = _mm256_set1_pd(thresholds.overdeviation_magnitude);
  __m256d energy_sum = _mm256_setzero_pd();
  __m256d largest_of = _mm256_setzero_pd();
  __m256i over_count = _mm256_setzero_si256();
  for (std::size_t i = 0; i < whole; i += lanes) {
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

RunSums sum_run(const double* sample, std::size_t run, std::size_t stride,
                const LevelThresholds& thresholds) {
  std::array<double, lanes> energy{};
  std::array<double, lanes> largest{};
  std::array<std::uint64_t, lanes> over{};
  const auto add = [&](std::size_t lane, double value) {
    const double magnitude = std::abs(value);
    energy[lane] += value * value;
    largest[lane] = std::max(largest[lane], magnitude);
    over[lane] += overdeviated(magnitude, thresholds) ? 1 : 0;
  };
  const std::size_t whole = run - run % lanes;
#if MPXCHECK_AVX2_CODE
  if (stride == 1 && use_avx2()) {
    sum_adjacent_avx2(sample, whole, thresholds, energy, largest, over);
  } else
#endif
#if defined(__SSE2__)
      if (stride == 1) {
    sum_adjacent(sample, whole, thresholds, energy, largest, over);
  } else
#endif
  {
    for (std::size_t i = 0; i < whole; i += lanes) {
      for (std::size_t l = 0; l < lanes; ++l) add(l, sample[(i + l) * stride]);
    }
  }
  for (std::size_t i = whole; i < run; ++i) add(0, sample[i * stride]);
  RunSums sums;
  for (std::size_t l = 0; l < lanes; ++l) {
    sums.energy += energy[l];
    sums.largest = std::max(sums.largest, largest[l]);
    sums.over += over[l];
  }
  // The rails and the band below them lie within a fraction of a dB of full scale: only a run
  // whose largest sample reaches the band is looked at again for them, so that the loop every
  // sample goes through stays free of their comparisons.
  if (sums.largest >= thresholds.below_rail_low) {
    for (std::size_t i = 0; i < run; ++i) {
      const double magnitude = std::abs(sample[i * stride]);
      sums.at_rail += at_rail(magnitude, thresholds) ? 1 : 0;
      sums.below_rail += below_rail(magnitude, thresholds) ? 1 : 0;
    }
  }
  return sums;
}

}  // namespace

LevelTracker::LevelTracker(int sample_rate_hz, const LevelThresholds& thresholds)
    : thresholds_(thresholds) {
  silence_block_ = samples_in(silence_block_s, sample_rate_hz);
  levels_.block_samples = samples_in(level_block_s, sample_rate_hz);
  levels_.second_samples = static_cast<std::size_t>(sample_rate_hz);
}

// The samples go in runs that end where a silence block, a level block or a second ends, so
// that the loop over a run's samples does nothing but sum and compare.
void LevelTracker::add(std::span<const double> interleaved, std::size_t stride) {
  const double* sample = interleaved.data();
  std::size_t left = (interleaved.size() + stride - 1) / stride;
  while (left > 0) {
    const bool in_signal = first_loud_block_.has_value();
    std::size_t run =
        std::min({left, silence_block_ - in_silence_block_, levels_.second_samples - in_second_});
    if (in_signal) run = std::min(run, levels_.block_samples - in_block_);
    // Before the signal starts, the energy goes to the silence block: it opens the first level
    // block if this silence block turns out to be loud.
    double& level_energy = in_signal ? block_energy_ : silence_block_energy_;
    const RunSums sums = sum_run(sample, run, stride, thresholds_);
    const double largest = sums.largest;
    const std::uint64_t over = sums.over;
    // The runs at the rails and of overdeviation are followed sample by sample only where the
    // sums found such samples.
    if (sums.at_rail == 0) {
      rail_run_ = 0;
    } else {
      std::uint64_t in_runs = 0;
      for (std::size_t i = 0; i < run; ++i) {
        const double magnitude = std::abs(sample[i * stride]);
        in_runs += into_rail_runs(rail_run_, at_rail(magnitude, thresholds_));
      }
      second_rails_.in_runs += in_runs;
    }
    if (over == 0) {
      over_run_ = 0;
    } else {
      std::size_t longest = levels_.overdeviation_longest;
      for (std::size_t i = 0; i < run; ++i) {
        follow_run(over_run_, longest, overdeviated(std::abs(sample[i * stride]), thresholds_));
      }
      levels_.overdeviation_longest = longest;
    }
    second_rails_.at_rail += sums.at_rail;
    second_rails_.below_rail += sums.below_rail;
    level_energy += sums.energy;
    second_energy_ += sums.energy;
    levels_.peak = std::max(levels_.peak, largest);
    second_peak_ = std::max(second_peak_, largest);
    silence_block_loud_ |= largest >= silence_threshold;
    levels_.samples_overdeviated += over;
    sample += run * stride;
    left -= run;
    position_ += run;
    in_silence_block_ += run;
    in_second_ += run;
    if (in_signal && (in_block_ += run) == levels_.block_samples) {
      levels_.block_energy.push_back(block_energy_);
      block_energy_ = 0;
      in_block_ = 0;
    }
    if (in_second_ == levels_.second_samples) end_second();
    if (in_silence_block_ == silence_block_) end_silence_block();
  }
}

// At the end of each silence block: the signal starts with the first block holding a sample at
// or above the silence threshold and ends with the last. The level blocks start with the signal,
// so the first loud block's energy, summed while it was not yet known to be loud, opens them.
void LevelTracker::end_silence_block() {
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

// At the end of each second, and of the last part of one: its sums, and its clipped samples.
void LevelTracker::end_second() {
  levels_.second_energy.push_back(second_energy_);
  levels_.second_peak.push_back(second_peak_);
  levels_.samples_clipped += clipped_in_second(second_rails_);
  second_energy_ = 0;
  second_peak_ = 0;
  second_rails_ = RailCounts{};
  in_second_ = 0;
}

ChannelLevels LevelTracker::finish() {
  if (in_silence_block_ > 0) end_silence_block();
  if (in_second_ > 0) end_second();
  if (first_loud_block_) {
    const SampleSpan signal{*first_loud_block_ * silence_block_,
                            std::min(position_, (last_loud_block_ + 1) * silence_block_)};
    levels_.signal = signal;
    levels_.block_energy.resize(
        std::min(levels_.block_energy.size(), signal.size() / levels_.block_samples));
  } else {
    levels_.block_energy.clear();
  }
  return std::move(levels_);
}

ChannelLevels levels_of(std::span<const double> samples, int sample_rate_hz) {
  LevelTracker tracker(sample_rate_hz);
  tracker.add(samples);
  return tracker.finish();
}

}  // namespace mpxcheck
