// A proof of performance over the recordings, when they are one, and its HTML page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analyse_file.h"
#include "analysis/proof/proof.h"
#include "main/alignment_run.h"
#include "main/options.h"

namespace mpxcheck {

// The first proof limit the command line gives, by its option's name.
std::optional<std::string> proof_limit_given(const Options& options);

// A proof of performance, when the recordings are one: the played set's manifest names the proof
// set, or one of the files is the proof set's pilot-only file by its mpxtone name, or a proof
// limit or --report asks for one. A pilot-only stretch alone does not make a recording a proof:
// a calibration stretch recorded without its 38 kHz channel is one too.
std::optional<Proof> proof_for(const Options& options, const std::vector<Analysis>& analyses,
                               const AlignmentOutcome& outcome);

// The proof's page (--report). Throws CheckError when there is no proof, or the reference tone
// cannot be read back for its spectrum.
std::string proof_page_html(const Options& options, const AlignmentRequest& request,
                            const std::optional<Proof>& proof, const AlignmentOutcome& outcome,
                            const Verdict& verdict);

}  // namespace mpxcheck
