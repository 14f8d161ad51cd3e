#include "analysis/dsp/pilot_search.h"

#include "analysis/dsp/broadcast.h"

namespace mpxcheck {

std::optional<SpectralPeak> find_pilot(const Spectrum& spectrum) {
  const std::optional<SpectralPeak> peak =
      strongest_peak(spectrum, pilot_frequency_hz - pilot_search_half_width_hz,
                     pilot_frequency_hz + pilot_search_half_width_hz);
  const double floor = median_amplitude(spectrum, pilot_frequency_hz - pilot_noise_half_width_hz,
                                        pilot_frequency_hz + pilot_noise_half_width_hz);
  if (!peak || peak->amplitude < pilot_minimum_amplitude ||
      peak->amplitude < pilot_minimum_snr * floor) {
    return std::nullopt;
  }
  return peak;
}

}  // namespace mpxcheck
