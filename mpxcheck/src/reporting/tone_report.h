// The alignment loop's tone stretches in the report: one line (or JSON object) per stretch, and
// the short texts the separation table and the correction name them with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/alignment/alignment.h"
#include "reporting/figure_schema.h"

namespace mpxcheck {

// A figure in `format`, or "n/a" when it could not be held.
std::string optional_text(std::optional<double> value, const char* format);

// "NAME at 2.000 s": where a tone stretch starts, the file name fit for a terminal.
std::string place_text(const ToneStretch& tone);

// "subcarrier phase 1.234 deg": the figure's name and value, as a file's report prints them.
std::string named_text(Key key, const std::optional<double>& value);

std::string tones_text(const std::vector<ToneStretch>& tones);

// The "tones" array.
std::string tones_json(const std::vector<ToneStretch>& tones);

}  // namespace mpxcheck
