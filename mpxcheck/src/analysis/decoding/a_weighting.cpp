/*
 * Gives the A-weighting curve as a power gain: unscaled_gain evaluates the pole formula, and
 * a_weighting_power divides it by its 1 kHz value and squares the result, so 1 kHz gives exactly
 * 1.
 */
#include "analysis/decoding/a_weighting.h"

#include <cmath>

namespace mpxcheck {

namespace {

// The curve's pole frequencies, IEC 61672-1 (Annex E).
constexpr double pole_1_hz = 20.598997;
constexpr double pole_2_hz = 107.65265;
constexpr double pole_3_hz = 737.86223;
constexpr double pole_4_hz = 12194.217;

double unscaled_gain(double f) {
  const double f2 = f * f;
  return pole_4_hz * pole_4_hz * f2 * f2 /
         ((f2 + pole_1_hz * pole_1_hz) *
          std::sqrt((f2 + pole_2_hz * pole_2_hz) * (f2 + pole_3_hz * pole_3_hz)) *
          (f2 + pole_4_hz * pole_4_hz));
}

}  // namespace

double a_weighting_power(double frequency_hz) {
  const double gain = unscaled_gain(frequency_hz) / unscaled_gain(1000.0);
  return gain * gain;
}

}  // namespace mpxcheck
