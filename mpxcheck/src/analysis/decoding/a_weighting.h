// The A frequency weighting of IEC 61672-1, for noise as the ear weighs it.
#pragma once

namespace mpxcheck {

// The A curve's gain at `frequency_hz` as a power ratio, 1 (0 dB) at 1 kHz:
//   R_A(f) = 12194² f⁴ / ((f² + 20.6²) · sqrt((f² + 107.7²)(f² + 737.9²)) · (f² + 12194²))
// divided by R_A(1000 Hz) (the standard's +2.00 dB, taken exactly).
double a_weighting_power(double frequency_hz);

}  // namespace mpxcheck
