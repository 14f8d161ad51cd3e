// The one verdict of a run, put together in one place from what each part judged.
#pragma once

#include <optional>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "analysis/analyse_file.h"
#include "analysis/proof/proof.h"
#include "analysis/verdict.h"
#include "session/session_request.h"

namespace mpxcheck {

// The verdict over everything: each file's own (named when there are several, its pilot judged by
// the player's clock when the recorder's offset is known), then the separation floor and the
// tones that came out on the wrong channel or cannot be told, then the proof's limits (or that a
// proof limit was given with no proof to hold it to).
Verdict session_verdict(const SessionRequest& request, const std::vector<Analysis>& analyses,
                        const AlignmentOutcome& outcome, const std::optional<Proof>& proof);

}  // namespace mpxcheck
