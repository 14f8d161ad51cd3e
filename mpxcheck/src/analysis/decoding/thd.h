// Distortion of a decoded test tone: THD+N (everything in the audio band but the tone's own line)
// and THD (its harmonics 2 to 5 that fall inside the band), both against the whole band.
#pragma once

#include <vector>

namespace mpxcheck {

// The tone's line is taken out twice over: the tone itself (its amplitude and phase measured over
// the stretch) is subtracted from the signal, and what is left within this many hertz of it is
// not counted. The subtraction removes the line down to the error of its measured frequency; the
// ±5 Hz keep that remainder (and a tone that wanders by a few parts per million) out of the
// figure, and hold back only 0.07 % of the noise in the 20 Hz to 15 kHz band.
inline constexpr double tone_notch_half_width_hz = 5.0;
inline constexpr int highest_harmonic = 5;

struct Distortion {
  double thd_n_ratio = 0;  // RMS of the band without the tone's line / RMS of the whole band
  double thd_ratio = 0;    // RMS of harmonics 2..5 within the band / RMS of the whole band
};

// Of `channel`, a decoded output holding a tone of `tone_hz`.
Distortion measure_distortion(std::vector<double> channel, double sample_rate_hz, double tone_hz);

}  // namespace mpxcheck
