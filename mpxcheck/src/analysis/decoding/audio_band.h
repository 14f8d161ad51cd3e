// The decoded audio band: a stereo decoder's left and right outputs, and the power of any part of
// their spectrum, for the distortion and noise figures of a proof of performance.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace mpxcheck {

// The audio band of FM stereo broadcasting (ITU-R BS.450): 20 Hz to 15 kHz.
inline constexpr double audio_band_low_hz = 20.0;
inline constexpr double audio_band_high_hz = 15000.0;

// One output of a decoder locked to the pilot, before its 15 kHz low-pass: left (`side` +1) =
// sum + difference, right (`side` -1) = sum - difference, the difference taken by multiplying the
// composite with 2·sin(2·(ωp·t + ψ)), the 38 kHz reference regenerated from the pilot's phase ψ.
// Within the audio band this is the decoded audio exactly; everything the product puts elsewhere
// (the pilot, the subband, the 38 kHz carrier folded to 0 Hz) lies outside it. The output's mean
// is taken out, so a residual 38 kHz carrier leaves no line at 0 Hz to leak into the band.
// `pilot_angle_rad` is the angle of the pilot's phasor over `composite` (phasor_at, phases from
// its middle), as its measurement gives it.
std::vector<double> decode_channel(std::span<const double> composite, double sample_rate_hz,
                                   double pilot_hz, double pilot_angle_rad, double side);

// A signal's power spectrum under a Hann window over its whole length: power[k] at k·bin_hz,
// scaled so that the bins of a band add up to the band's mean square (a sine of amplitude a
// gives a²/2 over its main lobe, white noise its variance spread over the bins).
struct PowerSpectrum {
  double bin_hz = 0;
  std::vector<double> power;
};
// Takes the samples, and lets them go once they are windowed into the transform's input: a
// spectrum of a 4-s stretch then holds two copies of it at most, not three.
PowerSpectrum power_spectrum(std::vector<double> samples, double sample_rate_hz);

// The bin_hz of power_spectrum over `samples` samples (0 when it gives no spectrum).
double power_spectrum_bin_hz(std::size_t samples, double sample_rate_hz);

// A line's power is spread over its window's main lobe, two bins either side: a line at a band's
// edge counts whole when the band is taken this many bins wider.
inline constexpr double band_edge_bins = 2.0;

// Mean square of the bins from low_hz to high_hz (each edge widened by band_edge_bins), each bin
// weighted by `gain_squared(f)` when given (a de-emphasis or weighting curve, as power), and
// leaving out the bins from skip_low_hz to skip_high_hz when they are given (skip_low < skip_high).
double band_power(const PowerSpectrum& spectrum, double low_hz, double high_hz,
                  const std::function<double(double)>& gain_squared = {}, double skip_low_hz = 0,
                  double skip_high_hz = 0);

}  // namespace mpxcheck
