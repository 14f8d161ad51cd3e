// A proof of performance over a recorded test set: response, distortion and separation at each
// tone frequency, crosstalk between the main channel and the subchannel, the residual 38 kHz
// carrier, the pilot and the noise, each held against its limit.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/proof/noise.h"
#include "analysis/stretches/tone_survey.h"

namespace mpxcheck {

// Built-in limit: the residual 38 kHz carrier below 1 % of 100 % modulation.
inline constexpr double subcarrier_residue_max_percent = 1.0;

// The residual carrier (percent of 100 % modulation) below its limit, judged as printed, to three
// decimals: 0.9998 % prints and fails as 1.000 %.
bool subcarrier_residue_within(double residue_percent);

// The limits the command line gives; each is judged only when given.
struct ProofLimits {
  std::optional<double> response_tolerance_db;  // every point within ± of the reference
  std::optional<double> max_thd_n_percent;
  std::optional<double> min_crosstalk_db;
  std::optional<double> min_snr_db;  // the unweighted stereo (left and right) figure
};

// One tone frequency's figures; empty where the set holds no such stretch.
struct ProofPoint {
  double frequency_hz = 0;
  std::optional<double> left_response_db;
  std::optional<double> right_response_db;
  std::optional<double> left_thd_n_percent;
  std::optional<double> right_thd_n_percent;
  std::optional<double> left_thd_percent;
  std::optional<double> right_thd_percent;
  std::optional<double> left_to_right_separation_db;
  std::optional<double> right_to_left_separation_db;
};

// S/N: a sine of 100 % peak in the decoded channel, as RMS, over the noise RMS.
struct ProofNoise {
  std::string file;
  double start_s = 0;
  double left_snr_db = 0;
  double right_snr_db = 0;
  double mono_snr_db = 0;
  double left_snr_a_db = 0;
  double right_snr_a_db = 0;
  double mono_snr_a_db = 0;
};

struct Proof {
  double reference_hz = 0;  // the frequency the responses are relative to
  double deemphasis_us = default_deemphasis_us;
  // Made from the audio set played into a coder (set proof-audio): the responses are taken after
  // de-emphasis, and the coder's input sensitivity is measured.
  bool from_audio_inputs = false;
  // The audio level, in dBFS of the played file, that gives 100 % modulation in each channel:
  // from the reference tone of that side, its decoded level taken after de-emphasis (the coder's
  // audio gain at low frequencies). Empty without the file's level.
  std::optional<double> left_input_sensitivity_dbfs;
  std::optional<double> right_input_sensitivity_dbfs;
  std::vector<ProofPoint> points;  // in order of frequency
  // The Mono stretch's decoded sum level over its decoded difference level, the difference
  // taken as a decoder locked to the pilot outputs it; beside it the sum over the part of the
  // subcarrier's sidebands in quadrature with the decoder's 38 kHz reference, which no decoder
  // outputs (shown, never judged).
  std::optional<double> crosstalk_main_to_sub_db;
  std::optional<double> crosstalk_main_to_sub_quadrature_db;
  std::optional<double> crosstalk_sub_to_main_db;
  std::optional<double> subcarrier_suppression_db;  // below 100 % modulation
  std::optional<double> subcarrier_residue_percent;
  std::optional<double> pilot_frequency_hz;
  std::optional<double> pilot_injection_percent;
  std::optional<double> subcarrier_phase_deg;
  std::optional<ProofNoise> noise;
  std::vector<std::string> failures;  // each limit failed, with the figure and the limit
};

// What the proof is made from: all tones of the recordings (paired with what was played, where
// known), the noise of the first pilot-only stretch, what full scale stands for.
struct ProofInput {
  std::span<const ToneStretch> tones;
  std::optional<NoiseMeasurement> noise;
  double full_deviation_khz = 75.0;
  double requested_reference_hz = 1000.0;
  double deemphasis_us = default_deemphasis_us;
  // The tones are a coder's answer to the audio set: its pre-emphasis is undone by
  // `deemphasis_us` before the responses are compared.
  bool from_audio_inputs = false;
};

// The proof, judged against the built-in limits and `limits`; empty when the tones hold no tone
// in one channel (nothing to prove).
std::optional<Proof> make_proof(const ProofInput& input, const ProofLimits& limits);

}  // namespace mpxcheck
