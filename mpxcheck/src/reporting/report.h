// The reports people and scripts read, one figure list behind both.
#pragma once

#include <string>
#include <vector>

#include "analysis/analyse_file.h"
#include "reporting/json_writer.h"

namespace mpxcheck {

// The report for people: one figure a line, with its unit; `more` (whole lines) goes before the
// verdict.
std::string text_report(const Analysis& analysis, const std::string& more = "");

// "10.000 s to 20.000 s": a part of a file, in seconds from its start.
std::string part_text(const TimePart& part);

// "verdict: pass" or "verdict: fail (reasons)", one line.
std::string verdict_text(const Verdict& verdict);

// The same figures as one JSON object; the keys are documented in the README and scripts rely on
// them. Figures that do not apply to the file are null. `more` goes before the verdict.
std::string json_report(const Analysis& analysis, const std::vector<JsonMember>& more = {});

// The same object on one line (JSON Lines), ending with a line end.
std::string json_report_line(const Analysis& analysis, const std::vector<JsonMember>& more = {});

}  // namespace mpxcheck
