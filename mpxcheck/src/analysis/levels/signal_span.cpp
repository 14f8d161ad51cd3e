/*
 * Finds the part of a channel to measure from the energies of its level blocks. The blocks are
 * turned into dB levels, and runs of blocks are grouped by their distance from each run's first
 * block. The loudest run long enough is kept, trimmed by a block at each end, and then capped
 * around its middle. choose_measurement_span applies this to a ChannelLevels; the sample-based
 * overload rebuilds the block energies itself.
 */
#include "analysis/levels/signal_span.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/levels/channel_levels.h"
#include "check_error.h"
#include "text_format.h"

namespace mpxcheck {

std::size_t samples_in(double seconds, double sample_rate_hz) {
  // Rounded to nearest: 0.05 s at 192000 Hz gives 9600 samples; any tiny duration still gives one.
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(seconds * sample_rate_hz)));
}

std::vector<double> block_levels_dbfs(std::span<const double> block_energy,
                                      std::size_t block_samples) {
  std::vector<double> levels(block_energy.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // The 1e-30 keeps an all-zero block finite, at -300 dB.
    levels[i] = 10.0 * std::log10(block_energy[i] / static_cast<double>(block_samples) + 1e-30);
  }
  return levels;
}

std::optional<SampleSpan> find_steady_stretch(std::span<const double> block_energy,
                                              std::size_t block_samples, SampleSpan signal) {
  // Blocks past the signal's end, and a partial last block, are left out.
  const std::size_t blocks = std::min(block_energy.size(), signal.size() / block_samples);
  const std::vector<double> levels = block_levels_dbfs(block_energy.first(blocks), block_samples);
  // At least three blocks, so that one block is still left after the trim at both ends.
  const std::size_t shortest = std::max<std::size_t>(
      3, static_cast<std::size_t>(std::ceil(minimum_steady_s / level_block_s)));

  std::optional<SampleSpan> loudest;
  double loudest_level = -1e300;
  std::size_t start = 0;
  while (start < blocks) {
    std::size_t stop = start + 1;
    while (stop < blocks && std::abs(levels[stop] - levels[start]) <= steady_tolerance_db) ++stop;
    if (stop - start >= shortest) {
      double mean = 0;
      for (std::size_t i = start; i < stop; ++i) mean += levels[i];
      mean /= static_cast<double>(stop - start);
      if (mean > loudest_level) {
        loudest_level = mean;
        // Blocks 2 to 9 (stop 10) of 9600 samples give signal.begin + 28800 to signal.begin +
        // 86400.
        loudest = SampleSpan{signal.begin + (start + 1) * block_samples,
                             signal.begin + (stop - 1) * block_samples};
      }
    }
    // The block that broke the tolerance starts the next run.
    start = stop;
  }
  return loudest;
}

SampleSpan find_steady_part(std::span<const double> block_energy, std::size_t block_samples,
                            SampleSpan signal) {
  return find_steady_stretch(block_energy, block_samples, signal).value_or(signal);
}

SampleSpan find_steady_part(std::span<const double> samples, SampleSpan signal,
                            double sample_rate_hz) {
  const std::size_t block = samples_in(level_block_s, sample_rate_hz);
  // A trailing partial block is dropped, as in the file's pass.
  std::vector<double> energy(signal.size() / block);
  for (std::size_t i = 0; i < energy.size(); ++i) {
    for (const double sample : samples.subspan(signal.begin + i * block, block)) {
      energy[i] += sample * sample;
    }
  }
  return find_steady_part(energy, block, signal);
}

SampleSpan middle_part(SampleSpan span, double longest_s, double sample_rate_hz) {
  const std::size_t longest = samples_in(longest_s, sample_rate_hz);
  if (span.size() <= longest) return span;
  // Centred: a span of 10 samples capped at 7 keeps samples 1 to 7 of it.
  const std::size_t begin = span.begin + (span.size() - longest) / 2;
  return {begin, begin + longest};
}

SampleSpan choose_measurement_span(const ChannelLevels& levels, double sample_rate_hz,
                                   double longest_s, double shortest_s) {
  if (!levels.signal) throw CheckError("the channel holds only silence");
  const SampleSpan signal = *levels.signal;
  const double seconds = static_cast<double>(signal.size()) / sample_rate_hz;
  if (seconds < shortest_s) {
    throw CheckError(
        format_text("only %.3f s of signal, at least %.3f s needed", seconds, shortest_s));
  }
  const SampleSpan steady = find_steady_part(levels.block_energy, levels.block_samples, signal);
  return middle_part(steady, longest_s, sample_rate_hz);
}

}  // namespace mpxcheck
