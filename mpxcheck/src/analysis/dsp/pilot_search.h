// Where the 19 kHz pilot is, if a spectrum holds one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "analysis/dsp/spectrum.h"

namespace mpxcheck {

// The strongest line within pilot_search_half_width_hz of 19 kHz, when it reaches
// pilot_minimum_amplitude and stands pilot_minimum_snr above the median of the bins within
// pilot_noise_half_width_hz around 19 kHz; empty otherwise (no pilot, or only noise there).
std::optional<SpectralPeak> find_pilot(const Spectrum& spectrum);

// The pilot of a stretch: where it is, and its peak amplitude (of full scale).
struct PilotReading {
  double frequency_hz = 0;
  double level = 0;
};

// The pilot found by find_pilot, its frequency from the turn of
// its phase between the stretch's two halves (to a few millihertz over a second, in a small
// share of the time the file analysis's search takes); empty when the stretch holds none.
// Needs at least 32 samples.
std::optional<PilotReading> read_pilot(std::span<const double> samples, double sample_rate_hz);

// Of several channels' pilot amplitudes (empty: no pilot), the channel of the strongest, the
// first of equals; empty when none holds one.
std::optional<std::size_t> strongest_pilot(std::span<const std::optional<double>> amplitudes);

}  // namespace mpxcheck
