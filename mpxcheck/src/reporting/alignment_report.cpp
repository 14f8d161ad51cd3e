/*
 * Assembles the complete report over one or several analysed files together with the alignment
 * loop's results. The alignment JSON members are always built. The alignment text sections are
 * built only when some file holds multiplex figures. One file gets a single report whose verdict
 * is replaced by the overall one. Several files get each file's own report, then the alignment
 * part and the overall verdict.
 */
#include "reporting/alignment_report.h"

#include <algorithm>

#include "reporting/correction_report.h"
#include "reporting/played_report.h"
#include "reporting/proof_report.h"
#include "reporting/report.h"
#include "reporting/separation_table_report.h"
#include "reporting/tone_report.h"

namespace mpxcheck {

std::vector<JsonMember> alignment_json(const std::vector<ToneStretch>& tones,
                                       const std::optional<Correction>& correction) {
  return {{"tones", tones_json(tones)}, {"correction", correction_json(tones, correction)}};
}

std::string full_report(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome,
                        const Verdict& verdict, bool json, const std::optional<Proof>& proof) {
  std::vector<JsonMember> alignment = alignment_json(outcome.tones, outcome.correction);
  // Inserting at index 1 puts the separation table between "tones" and "correction". The played
  // members and the proof follow after them.
  alignment.insert(alignment.begin() + 1, separation_table_json(outcome.table));
  for (JsonMember& member : played_json(outcome)) alignment.push_back(std::move(member));
  if (proof) alignment.push_back(proof_json(*proof));
  // A calibration file holds no tones: its report stays as it was.
  const bool any_multiplex = std::any_of(analyses.begin(), analyses.end(),
                                         [](const Analysis& a) { return a.multiplex.has_value(); });
  const std::string alignment_text =
      any_multiplex ? tones_text(outcome.tones) + played_report_text(outcome) +
                          separation_table_text(outcome.table) + (proof ? proof_text(*proof) : "") +
                          correction_section_text(outcome)
                    : "";
  if (analyses.size() == 1) {
    // A copy, so replacing its verdict with the overall one leaves the caller's analyses
    // unchanged.
    Analysis only = analyses.front();
    only.verdict = verdict;
    return json ? json_report(only, alignment)
                : text_report(only, clock_pilot_text(only, outcome) + alignment_text);
  }
  if (json) {
    // The "files" array is joined by hand from each file's JSON object, and each object carries
    // that file's own verdict.
    std::string files = "[";
    for (std::size_t i = 0; i < analyses.size(); ++i) {
      files += (i > 0 ? ", " : "") + json_report(analyses[i]);
    }
    std::vector<JsonMember> members = {{"files", files + "]"}};
    members.insert(members.end(), alignment.begin(), alignment.end());
    members.push_back({"verdict", json_string(verdict.pass() ? "pass" : "fail")});
    members.push_back({"failures", json_string_array(verdict.failures)});
    return json_object(members);
  }
  std::string text;
  for (const Analysis& analysis : analyses) {
    // Each file's text keeps its own verdict, and a blank line separates the files.
    text += text_report(analysis, clock_pilot_text(analysis, outcome)) + "\n";
  }
  // The overall verdict over all files comes last, after the alignment sections.
  return text + alignment_text + "all files: " + verdict_text(verdict);
}

}  // namespace mpxcheck
