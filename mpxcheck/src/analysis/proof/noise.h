// The chain's noise, from a stretch that carries the pilot and no tone (a proof set's pilot-only
// file): the decoded left, right and mono outputs in the audio band after de-emphasis, unweighted
// and A-weighted (IEC 61672). Digital silence is never taken for it: without a pilot no decoder
// is locked, and a recording's silence between files is the sound card's, not the chain's.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "analysis/decoding/channel_layout.h"
#include "reading/sample_span.h"

namespace mpxcheck {

// A stretch shorter than this is not measured: a second holds 1 Hz bins and enough averaging for
// the figure to hold within a few tenths of a decibel.
inline constexpr double shortest_noise_s = 1.0;
// De-emphasis time constants in µs: 50 in Europe and most of the world, 75 in the Americas; 0
// measures without it.
inline constexpr double default_deemphasis_us = 50.0;

struct NoiseMeasurement {
  std::string file;
  std::size_t file_index = 0;
  double start_s = 0;     // of the pilot-only stretch, in its file
  double measured_s = 0;  // length of the part measured
  double deemphasis_us = default_deemphasis_us;
  // RMS in the audio band as a fraction of full scale (the decoded channels' scale).
  double left_rms = 0;
  double right_rms = 0;
  double mono_rms = 0;  // (left + right) / 2
  double left_a_rms = 0;
  double right_a_rms = 0;
  double mono_a_rms = 0;
};

// The noise of a stretch of the composite `channel` (0-based) in which the survey found no test
// tone, measured over `measured`, its steady middle of at most longest_measurement_s; `stretch`
// is the whole stretch, whose start is reported. Empty unless the stretch holds a pilot at any
// level, is no calibration stretch (a 38 kHz carrier of calibration_carrier_ratio of the pilot or
// more) and its decoded left and right outputs hold no test tone and no programme, over at least
// shortest_noise_s: what lies beside the pilot at 38 kHz, which no decoder outputs, does not
// count.
std::optional<NoiseMeasurement> measure_noise(double sample_rate_hz, std::size_t channel,
                                              const StretchReader& read, SampleSpan stretch,
                                              SampleSpan measured, double composite_peak,
                                              double deemphasis_us);

// The noise figures of `composite`, a pilot-only stretch, with its pilot at `pilot_hz` and the
// angle of the pilot's phasor over it `pilot_angle_rad`.
NoiseMeasurement noise_of(std::span<const double> composite, double sample_rate_hz, double pilot_hz,
                          double pilot_angle_rad, double deemphasis_us);

}  // namespace mpxcheck
