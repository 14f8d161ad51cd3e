// The Settings corrections that pre-compensate a stereo chain, from what the chain did to a tone.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/stretches/tone_survey.h"
#include "reading/played_settings.h"

namespace mpxcheck {

// A one-sided tone decoded after the chain, as the analysis measures it.
struct ChainError {
  double subcarrier_phase_deg = 0;  // positive when the subcarrier leads twice the pilot's phase
  double difference_gain_error_percent = 0;  // how much stronger (L-R)/2 arrives than (L+R)/2
};

// The trims that cancel `error` in files made with `played`: the phase is turned back by the
// measured phase (kept within ±π) and the amplitude divided by the measured gain.
SubcarrierTrim corrected_trim(const SubcarrierTrim& played, const ChainError& error);

// The separation a one-sided tone reaches once the subcarrier's phase and gain are corrected:
// left = sum·(1 + e^(jα)), right = sum·(1 - e^(jα)), so |cot(α/2)|, at most `ceiling_db`.
double best_separation_db(double envelope_turn_deg, double ceiling_db);

struct Correction {
  std::size_t tone = 0;  // index of the reference tone
  PlayedSettings played;
  SubcarrierTrim trim;
  // The line to paste, or, when mpxtone would not read it back as it stands, why (and no line).
  std::string settings_line;
  std::optional<std::string> settings_line_problem;
  std::optional<double> best_separation_db;  // what the correction can at best reach there
  // The sound card's own error at the reference frequency, from the --loopback recording,
  // already taken out of the trims.
  std::optional<ChainError> loopback;
  std::string loopback_file;
};

// Sets the correction's Settings line (or why there is none) from its played Settings and trims.
void set_settings_line(Correction& correction);

// The chain's error as a one-sided tone shows it (0 where a figure is missing).
ChainError error_of(const MultiplexMeasurement& m);

// The trims that cancel the reference tone's subcarrier phase and gain error, built on `played`.
Correction make_correction(const std::vector<ToneStretch>& tones, std::size_t reference,
                           const PlayedSettings& played);

// The recording path's error (a --loopback recording's one-channel tone) taken out of the
// chain's: the phases subtract, the difference gains divide.
ChainError without_loopback(const ChainError& chain, const ChainError& loopback);

}  // namespace mpxcheck
