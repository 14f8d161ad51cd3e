// Measures a calibration file, whose two lone tones set the subcarrier's phase against the pilot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "analysis/decoding/channel_layout.h"
#include "analysis/dsp/spectrum.h"
#include "analysis/levels/signal_span.h"

namespace mpxcheck {

// A calibration file holds the 38 kHz subcarrier alone in one channel and the 19 kHz pilot alone
// in another, so that the phase between them can be set on an oscilloscope or measured here.
struct CalibrationMeasurement {
  std::size_t pilot_channel = 0;       // 0-based
  std::size_t subcarrier_channel = 0;  // 0-based
  SampleSpan analysed;
  double pilot_frequency_hz = 0;
  double pilot_level = 0;
  double subcarrier_frequency_hz = 0;
  double subcarrier_level = 0;
  // Phase of the 38 kHz sine against twice the pilot sine's phase, in (-180°, 180°]: 0 when
  // every zero crossing of the pilot coincides with a positive-going one of the subcarrier.
  double subcarrier_phase_deg = 0;
  double pilot_channel_peak = 0;
  double subcarrier_channel_peak = 0;
  // The share of the time the recorder clipped either channel (ChannelLevels::samples_clipped),
  // and the samples it clipped in that channel.
  double clipped_percent_of_time = 0;
  std::uint64_t clipped_samples = 0;
  Spectrum pilot_spectrum;
  Spectrum subcarrier_spectrum;
};

// The stretch of both channels chosen by choose_measurement_span on the 19 kHz channel, measured
// over the same samples so that the two tones' phases share one time origin.
struct CalibrationInput {
  ChannelLayout layout;
  double sample_rate_hz = 0;
  SampleSpan analysed;
  std::span<const double> pilot_samples;
  std::span<const double> subcarrier_samples;
  double pilot_channel_peak = 0;  // of the whole channels
  double subcarrier_channel_peak = 0;
};

CalibrationMeasurement analyse_calibration(const CalibrationInput& input);

}  // namespace mpxcheck
