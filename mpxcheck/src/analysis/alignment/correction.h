// The Settings corrections that pre-compensate a stereo chain, from what the chain did to a Left
// and a Right tone at one frequency, and the separation the printed line will give.
//
// Per unit of the decoded sum signal s at the tone, a decoder locked to the pilot puts out the
// difference signal
//   d/s = σ·X + e,   X = t·p + conj(t)·q,
// σ = +1 for a tone played on the left, -1 on the right. p and q are the difference signal as the
// upper and the lower sideband carry it (chain and played Settings together), t the factor a new
// Settings line puts on the generator's subcarrier (its amplitude·e^(j·phase) over the played
// one's), e the sum signal that reaches the difference output whatever the Settings. The outputs
// are s + d and s - d, so a Left tone leaves 1 - X - e on the right and a Right tone 1 - X + e on
// the left.
//
// A chain flat across the subband with a subcarrier phase error φ, a difference gain g and a sum
// leak λ = λi + j·λq (in phase and in quadrature with the decoder's 38 kHz) has p = g·e^(jφ)/2,
// q = conj(p), e = λi, so X = g·a·cos(φ + θ) for Settings a·e^(jθ). A phase and gain correction
// makes X = 1 and undoes φ and g. λq decodes to nothing: it only turns the two tones' measured
// phases apart (by ±λq/g). λi stays as crosstalk of opposite sign on the two tones, which no X
// removes: least squares over both, (1 - X - λi)² + (1 - X + λi)², and the worse of the two are
// both least at X = 1, the correction of the mean of the two tones' errors, and leave
// 20·log10(|2 ± λi| / |λi|) each way.
//
// Both tones give the two parts apart: the difference part is (p_left - p_right)/2, the sum's
// (p_left + p_right)/2, the same for q. The correction turns the subcarrier back by
// φ = ½·arg(p·conj(q)) and divides it by g = |p| + |q| of the difference part; a delay between
// the paths (p and q turned alike by α) stays, X = e^(jα), |cot(α/2)| (best_separation_db). One
// tone alone cannot tell a leak from a gain or phase error: its error is corrected whole, and
// only its own direction is predicted.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/stretches/tone_survey.h"
#include "reading/played_settings.h"

namespace mpxcheck {

// A sum leak that still allows this separation both ways (0.02 % of the sum signal) is not said:
// a recording's noise alone makes some 1e-6 of one, and no chain is aligned to that.
inline constexpr double leak_noted_below_db = 80.0;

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

// What the chain does at the tone, per unit of the decoded sum signal (the model above): the
// difference signal's p and q, and, when a Left and a Right tone were both measured, the sum
// signal's.
struct ChainModel {
  std::complex<double> upper;
  std::complex<double> lower;
  std::optional<std::complex<double>> sum_upper;
  std::optional<std::complex<double>> sum_lower;
};

// The model from a Left tone's measurement, a Right tone's, or both; empty when a tone given
// lacks its sideband shares.
std::optional<ChainModel> chain_model(const MultiplexMeasurement* left,
                                      const MultiplexMeasurement* right);

// The subcarrier phase (over the whole turn) and difference gain error of the difference part.
ChainError carrier_error(const ChainModel& model);

// The sum signal on the subcarrier, λ, as a share of the sum: its real part in phase with the
// decoder's 38 kHz, its imaginary part in quadrature. Zero without the sum's part.
std::complex<double> sum_leak(const ChainModel& model);

// The separation each way, predicted by the model with both tones' parts.
struct Separations {
  std::optional<double> left_to_right_db;
  std::optional<double> right_to_left_db;
};
// With files made with `trim` instead of `played`, each at most `ceiling_db`; empty without the
// sum's part or with a played amplitude of 0.
Separations predicted_separations(const ChainModel& model, const SubcarrierTrim& played,
                                  const SubcarrierTrim& trim, double ceiling_db);

struct Correction {
  std::size_t tone = 0;                   // index of the reference tone
  std::optional<std::size_t> other_tone;  // the other side's tone there, when taken too
  PlayedSettings played;
  SubcarrierTrim trim;
  // The line to paste, or, when mpxtone would not read it back as it stands, why (and no line).
  std::string settings_line;
  std::optional<std::string> settings_line_problem;
  // What the printed line gives each way (a direction without its tone: empty), and the worse.
  std::optional<double> best_separation_left_to_right_db;
  std::optional<double> best_separation_right_to_left_db;
  std::optional<double> best_separation_db;
  // With both tones: the sum leak λ in percent of the sum signal, and whether it holds the
  // separation below leak_noted_below_db (then the report says that no correction undoes it).
  std::optional<std::complex<double>> sum_leak_percent;
  bool leak_limits = false;
  // The sound card's own error at the reference frequency, from the --loopback recording,
  // already taken out of the trims.
  std::optional<ChainError> loopback;
  std::string loopback_file;
};

// Sets the correction's Settings line (or why there is none) from its played Settings and trims.
void set_settings_line(Correction& correction);

// The chain's error as a one-sided tone shows it (0 where a figure is missing).
ChainError error_of(const MultiplexMeasurement& m);

// The trims that cancel the chain's subcarrier phase and gain error at the reference tone, built
// on `played`: from it and `other` (the other side's tone at its frequency, made with the same
// Settings) together when given, else from it alone. `loopback`, the recording path's own error,
// is taken out first.
Correction make_correction(const std::vector<ToneStretch>& tones, std::size_t reference,
                           std::optional<std::size_t> other, const PlayedSettings& played,
                           const std::optional<ChainError>& loopback);

// The recording path's error (a --loopback recording's one-channel tone) taken out of the
// chain's: the phases subtract, the difference gains divide.
ChainError without_loopback(const ChainError& chain, const ChainError& loopback);
// The same for the model: every sideband turned back and divided by the path's.
ChainModel without_loopback(const ChainModel& model, const ChainError& loopback);

}  // namespace mpxcheck
