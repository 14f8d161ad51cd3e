/*
 * Turns a played subcarrier trim and a measured chain error into the trim that cancels the error.
 * It also estimates the separation still reachable when the difference signal's envelope is
 * turned, a turn no trim undoes. corrected_trim takes the phase error off the played phase and
 * divides the gain error out of the amplitude.
 */
#include "analysis/correction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double degrees_to_radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The same angle within (-π, π].
double wrapped_rad(double radians) {
  // turns is the number of whole turns to remove: 3π gives ceil(1) = 1 and so π, while -π gives
  // ceil(-1) = -1 and so π as well.
  const double turns = std::ceil((radians - std::numbers::pi) / (2 * std::numbers::pi));
  return radians - turns * 2 * std::numbers::pi;
}

}  // namespace

SubcarrierTrim corrected_trim(const SubcarrierTrim& played, const ChainError& error) {
  SubcarrierTrim trim;
  trim.phase_correction_rad =
      wrapped_rad(played.phase_correction_rad - degrees_to_radians(error.subcarrier_phase_deg));
  trim.amplitude_correction =
      played.amplitude_correction / (1.0 + error.difference_gain_error_percent / 100.0);
  return trim;
}

double envelope_turn_deg(std::complex<double> sum, std::complex<double> upper,
                         std::complex<double> lower) {
  const std::complex<double> doubled = upper * std::conj(lower) / (sum * sum);
  return 0.5 * std::arg(doubled) * 180.0 / std::numbers::pi;
}

double best_separation_db(double envelope_turn_deg, double ceiling_db) {
  const double half_turn = 0.5 * std::abs(degrees_to_radians(envelope_turn_deg));
  const double floor = std::pow(10.0, -ceiling_db / 20.0);
  const double left = std::cos(half_turn);
  // A turn α keeps cos(α/2) and leaks sin(α/2); floor·left keeps the ratio finite at α = 0. For
  // example, 10° gives cos 5°/sin 5° ≈ 11.43, about 21.2 dB.
  const double right = std::max(std::sin(half_turn), floor * left);
  return std::min(ceiling_db, 20.0 * std::log10(left / right));
}
