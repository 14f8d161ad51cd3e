// The Settings correction in the report: what the set was played with, the correction, the best
// separation it can give and the Settings line, or why there is none; as text and as JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"

namespace mpxcheck {

std::string correction_text(const std::vector<ToneStretch>& tones,
                            const std::optional<Correction>& correction);

// The report's correction section: correction_text(), or "correction: n/a (why)" when the
// alignment withheld it.
std::string correction_section_text(const AlignmentOutcome& outcome);

// The "correction" object (null when no one-sided tone was found).
std::string correction_json(const std::vector<ToneStretch>& tones,
                            const std::optional<Correction>& correction);

}  // namespace mpxcheck
