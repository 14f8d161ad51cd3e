// The alignment loop's part of the report: one line per tone stretch, the table of separation
// against frequency and the correction, as text and as JSON members, and the whole report over
// one or several files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "analysis/analyse_file.h"
#include "analysis/proof/proof.h"
#include "reporting/json_writer.h"
#include "reporting/separation_plot.h"

namespace mpxcheck {

// "NAME at 2.000 s": where a tone stretch starts, the file name fit for a terminal.
std::string place_text(const ToneStretch& tone);

std::string tones_text(const std::vector<ToneStretch>& tones);
// One pair of columns (left to right, right to left) per column of the table, headed by its file
// or take when there are several.
std::string separation_table_text(const SeparationTable& table);
// "before.wav", or "recording.wav from 41.250 s" for a take of a file that holds several.
std::string column_label(const SeparationColumn& column);
std::string correction_text(const std::vector<ToneStretch>& tones,
                            const std::optional<Correction>& correction);

// "tones": [...] and "correction": {...} (null when no one-sided tone was found).
std::vector<JsonMember> alignment_json(const std::vector<ToneStretch>& tones,
                                       const std::optional<Correction>& correction);

// "separation_table": {"columns": [...], "rows": [...]}, one value per column in each row.
JsonMember separation_table_json(const SeparationTable& table);

// The table as a picture, with the separation floor if one is given.
SeparationPlot separation_plot_for(const AlignmentOutcome& outcome, std::optional<double> floor_db);

// One file: its report with the tones, table and correction before the verdict, which is
// `verdict`. Several files: each file's report, then the tones, table, correction and the
// verdict over all. A proof of performance, when there is one, comes before the correction (and
// as "proof" before the verdict in JSON). As text or as one JSON object.
std::string full_report(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome,
                        const Verdict& verdict, bool json,
                        const std::optional<Proof>& proof = std::nullopt);

}  // namespace mpxcheck
