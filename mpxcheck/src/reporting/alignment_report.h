// The whole report over one or several files: each file's report, then the alignment loop's part
// (the tone stretches, the table of separation against frequency, the proof and the correction).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "analysis/analyse_file.h"
#include "analysis/proof/proof.h"
#include "reporting/json_writer.h"

namespace mpxcheck {

// "tones": [...] and "correction": {...} (null when no one-sided tone was found).
std::vector<JsonMember> alignment_json(const std::vector<ToneStretch>& tones,
                                       const std::optional<Correction>& correction);

// One file: its report with the tones, table and correction before the verdict, which is
// `verdict`. Several files: each file's report, then the tones, table, correction and the
// verdict over all. A proof of performance, when there is one, comes before the correction (and
// as "proof" before the verdict in JSON). As text or as one JSON object.
std::string full_report(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome,
                        const Verdict& verdict, bool json,
                        const std::optional<Proof>& proof = std::nullopt);

}  // namespace mpxcheck
