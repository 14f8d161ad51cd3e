// The figures of one analysis, filled from its measurements; figure_schema.h says how each is
// shown.
#pragma once

#include <array>
#include <optional>

#include "analysis/analyse_file.h"
#include "reporting/figure_schema.h"

namespace mpxcheck {

// The figures of one analysis, in the units their keys name; empty where a figure does not apply
// to the file (the JSON's null, the text report's "n/a" or a line left out).
struct Figures {
  std::array<std::optional<double>, file_key_count> values;

  std::optional<double> operator[](Key key) const { return values[static_cast<std::size_t>(key)]; }
};

Figures figures_of(const Analysis& analysis);

}  // namespace mpxcheck
