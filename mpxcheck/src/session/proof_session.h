// A proof of performance over the recordings, when they are one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "analysis/analyse_file.h"
#include "analysis/proof/proof.h"
#include "session/session_request.h"

namespace mpxcheck {

// The first proof limit the request gives, by its option's name.
std::optional<std::string> proof_limit_given(const SessionRequest& request);

// A proof of performance, when the recordings are one: the played set's manifest names the proof
// set or the audio set (proof-audio, a coder's answer to its audio inputs), or one of the files is
// the proof set's pilot-only file by its mpxtone name, or a proof limit or --report asks for one. A
// pilot-only stretch alone does not make a recording a proof: a calibration stretch recorded
// without its 38 kHz channel is one too.
std::optional<Proof> proof_for(const SessionRequest& request, const std::vector<Analysis>& analyses,
                               const AlignmentOutcome& outcome);

}  // namespace mpxcheck
