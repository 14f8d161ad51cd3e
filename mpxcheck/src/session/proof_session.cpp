/*
 * Decides whether the recordings make a proof of performance and, when they do, builds it from the
 * aligned tones, the first noise measurement among the analyses and the request's options.
 * proof_limit_given names the first limit option set; proof_for counts it as one reason for a
 * proof, and the session verdict uses it to say a limit had no proof.
 */
#include "session/proof_session.h"

#include <algorithm>

#include "formats/manifest_format.h"
#include "platform/utf8_path.h"
#include "reading/played_set.h"

namespace mpxcheck {

// Checked in this order, so with both --max-thd-n and --min-snr given, --max-thd-n is the one
// named.
std::optional<std::string> proof_limit_given(const SessionRequest& request) {
  if (request.response_tolerance_db) return "--response-tolerance";
  if (request.max_thd_n_percent) return "--max-thd-n";
  if (request.min_crosstalk_db) return "--min-crosstalk";
  if (request.min_snr_db) return "--min-snr";
  return std::nullopt;
}

std::optional<Proof> proof_for(const SessionRequest& request, const std::vector<Analysis>& analyses,
                               const AlignmentOutcome& outcome) {
  std::optional<NoiseMeasurement> noise;
  for (const Analysis& analysis : analyses) {
    // Only the first analysis carrying noise is kept; its index is its position in the vector,
    // taken from its address.
    if (analysis.noise && !noise) {
      noise = analysis.noise;
      noise->file_index = static_cast<std::size_t>(&analysis - analyses.data());
    }
  }
  // A pilot-only file given by mpxtone's name (a proof set played file by file).
  const bool pilot_only_file =
      std::any_of(request.input_paths.begin(), request.input_paths.end(), [](const std::string& p) {
        const std::optional<PlayedFile> played =
            played_file_from_name(mpx::utf8_from_path(mpx::path_from_utf8(p).filename()));
        return played && played->pilot_only;
      });
  const bool from_audio_inputs = outcome.set_name == mpx::proof_audio_set_name;
  // Any one of these reasons is enough; with none of them, no proof is made.
  if (outcome.set_name != mpx::proof_set_name && !from_audio_inputs && !pilot_only_file &&
      !proof_limit_given(request) && !request.report_path) {
    return std::nullopt;
  }
  ProofInput input;
  input.tones = outcome.tones;
  input.noise = noise;
  input.full_deviation_khz = request.deviation_khz;
  input.requested_reference_hz = request.reference_hz.value_or(default_reference_hz);
  input.deemphasis_us = request.deemphasis_us;
  input.from_audio_inputs = from_audio_inputs;
  return make_proof(input, proof_limits(request));
}

}  // namespace mpxcheck
