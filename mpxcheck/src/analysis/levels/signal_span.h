// Finds where the signal is, so silence and fades around a tone do not spoil its measurement.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "reading/sample_span.h"

namespace mpxcheck {

struct ChannelLevels;

// The whole number of samples nearest to `seconds`, at least one.
std::size_t samples_in(double seconds, double sample_rate_hz);

// Samples below this magnitude count as digital silence: -80 dBFS, three least significant bits
// of a 16-bit file, so that dither alone is still silence.
inline constexpr double silence_threshold = 1e-4;

// The ends of a channel's signal, between its leading and its trailing silence, are found to a
// resolution of silence_block_s.
inline constexpr double silence_block_s = 0.001;

// Within `signal`, the loudest stretch of steady level: test files often put a pilot-only lead-in
// before the tone, and tone bursts may be faded in and out. The level is followed in blocks of
// level_block_s; a stretch ends where a block's level leaves the stretch's first level by more
// than steady_tolerance_db. The loudest stretch at least minimum_steady_s long is chosen, less one
// block at each end. When there is none (programme material), the whole of `signal` is returned.
inline constexpr double level_block_s = 0.05;
inline constexpr double steady_tolerance_db = 1.0;
inline constexpr double minimum_steady_s = 0.25;
// RMS level in dB relative to full scale of each block, from its sum of squares over
// `block_samples` samples.
std::vector<double> block_levels_dbfs(std::span<const double> block_energy,
                                      std::size_t block_samples);
// From the sums of squares of the consecutive blocks of `block_samples` from signal.begin.
SampleSpan find_steady_part(std::span<const double> block_energy, std::size_t block_samples,
                            SampleSpan signal);
// The same, but empty when there is no steady stretch.
std::optional<SampleSpan> find_steady_stretch(std::span<const double> block_energy,
                                              std::size_t block_samples, SampleSpan signal);
// The same from the samples themselves.
SampleSpan find_steady_part(std::span<const double> samples, SampleSpan signal,
                            double sample_rate_hz);

// At most `longest_s` seconds from the middle of `span`.
SampleSpan middle_part(SampleSpan span, double longest_s, double sample_rate_hz);

// The stretch of a channel to measure: the steady part of its signal, at most longest_s from its
// middle. Throws CheckError when the channel is silent or holds less than shortest_s of signal.
SampleSpan choose_measurement_span(const ChannelLevels& levels, double sample_rate_hz,
                                   double longest_s, double shortest_s);

}  // namespace mpxcheck
