// What the report says about the played files: where they come from, the recorder's clock, the
// tones that were played, stretches that hold several tones, and the warnings about the manifest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "analysis/analyse_file.h"
#include "reporting/json_writer.h"

namespace mpxcheck {

// What a tone line adds: ", played left (FILE)", ", ambiguous: ...", ", holds several tones".
std::string played_text(const ToneStretch& tone);

// Where the played files come from, the recorder's clock offset, stretches that hold several
// tones and the warnings about the manifest, one line each.
std::string played_report_text(const AlignmentOutcome& outcome);

// Whether the recorder's clock offset is worth a line (the reports leave out a fraction of a ppm).
bool clock_offset_shown(const std::optional<ClockOffset>& clock);

// The file's pilot frequency by the player's clock, when the recorder's offset is known.
std::string clock_pilot_text(const Analysis& analysis, const AlignmentOutcome& outcome);

// "played_from", "played" (one object per tone), "clock_offset_ppm", "loopback",
// "correction_withheld" and "warnings".
std::vector<JsonMember> played_json(const AlignmentOutcome& outcome);

}  // namespace mpxcheck
