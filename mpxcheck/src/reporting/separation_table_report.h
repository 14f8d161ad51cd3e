// The table of separation against frequency over the tone stretches, as text, as JSON and as a
// picture.
#pragma once

#include <optional>
#include <string>

#include "analysis/alignment/alignment.h"
#include "reporting/json_writer.h"
#include "reporting/separation_plot.h"

namespace mpxcheck {

// One pair of columns (left to right, right to left) per column of the table, headed by its file
// or take when there are several.
std::string separation_table_text(const SeparationTable& table);
// "before.wav", or "recording.wav from 41.250 s" for a take of a file that holds several.
std::string column_label(const SeparationColumn& column);

// "separation_table": {"columns": [...], "rows": [...]}, one value per column in each row.
JsonMember separation_table_json(const SeparationTable& table);

// The table as a picture, with the separation floor if one is given.
SeparationPlot separation_plot_for(const AlignmentOutcome& outcome, std::optional<double> floor_db);

}  // namespace mpxcheck
