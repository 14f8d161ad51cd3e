#include "analysis/alignment/correction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/dsp/broadcast.h"

namespace mpxcheck {

namespace {

double degrees_to_radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The same angle within (-π, π].
double wrapped_rad(double radians) {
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

double best_separation_db(double envelope_turn_deg, double ceiling_db) {
  const double half_turn = 0.5 * std::abs(degrees_to_radians(envelope_turn_deg));
  const double floor = std::pow(10.0, -ceiling_db / 20.0);
  const double left = std::cos(half_turn);
  const double right = std::max(std::sin(half_turn), floor * left);
  return std::min(ceiling_db, 20.0 * std::log10(left / right));
}

void set_settings_line(Correction& correction) {
  correction.settings_line_problem = settings_line_problem(correction.played, correction.trim);
  correction.settings_line =
      correction.settings_line_problem ? "" : settings_line(correction.played, correction.trim);
}

ChainError error_of(const MultiplexMeasurement& m) {
  return {m.subcarrier_phase_deg.value_or(0), m.difference_gain_error_percent.value_or(0)};
}

Correction make_correction(const std::vector<ToneStretch>& tones, std::size_t reference,
                           const PlayedSettings& played) {
  const MultiplexMeasurement& m = tones.at(reference).measurement;
  Correction correction;
  correction.tone = reference;
  correction.played = played;
  correction.trim = corrected_trim(played.trim, error_of(m));
  set_settings_line(correction);
  if (m.difference_turn_deg) {
    correction.best_separation_db =
        best_separation_db(*m.difference_turn_deg, separation_ceiling_db);
  }
  return correction;
}

ChainError without_loopback(const ChainError& chain, const ChainError& loopback) {
  const double phase = chain.subcarrier_phase_deg - loopback.subcarrier_phase_deg;
  return {phase - 360.0 * std::ceil((phase - 180.0) / 360.0),
          ((1.0 + chain.difference_gain_error_percent / 100.0) /
               (1.0 + loopback.difference_gain_error_percent / 100.0) -
           1.0) *
              100.0};
}

}  // namespace mpxcheck
