// Where the 19 kHz pilot is, if a spectrum holds one.
#pragma once

#include <optional>

#include "analysis/dsp/spectrum.h"

namespace mpxcheck {

// The strongest line within pilot_search_half_width_hz of 19 kHz, when it reaches
// pilot_minimum_amplitude and stands pilot_minimum_snr above the median of the bins within
// pilot_noise_half_width_hz around 19 kHz; empty otherwise (no pilot, or only noise there).
std::optional<SpectralPeak> find_pilot(const Spectrum& spectrum);

}  // namespace mpxcheck
