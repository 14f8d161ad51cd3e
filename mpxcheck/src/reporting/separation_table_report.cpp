/*
 * Lays out an alignment's SeparationTable three ways: as an aligned text table, as a
 * "separation_table" JSON member and as a SeparationPlot for render_separation_svg. Every row
 * holds one optional value per column and direction, indexed by the column's position in
 * table.columns. column_label provides the column names used both by the text header and by the
 * plot legend.
 */
#include "reporting/separation_table_report.h"

#include <algorithm>
#include <vector>

#include "reporting/tone_report.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

std::string padded(const std::string& text, std::size_t width) {
  // Right-aligns `text`; text already as wide as `width` is returned whole, not cut.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Characters a terminal shows for UTF-8 `text`: its code points (continuation bytes 10xxxxxx
// do not count).
std::size_t text_width(const std::string& text) {
  // Counts the bytes that are not continuation bytes. For example, "é" (two bytes) counts as 1.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::string column_label(const SeparationColumn& column) {
  return printable_utf8(column.file) +
         (column.take_start_s ? format_text(" from %.3f s", *column.take_start_s) : "");
}

std::string separation_table_text(const SeparationTable& table) {
  // A table with no rows prints nothing, not even the heading.
  if (table.rows.empty()) return "";
  const std::size_t columns = table.columns.size();
  // Each direction's column is 16 characters wide, or half its label's width and a margin.
  std::vector<std::size_t> widths(columns, 16);
  std::string labels;
  // The row of column names appears only when there is more than one column.
  if (columns > 1) {
    labels = padded("", 14);
    for (std::size_t c = 0; c < columns; ++c) {
      const std::string label = column_label(table.columns[c]);
      // A 40-character label gives (40 + 3) / 2 = 21, so its pair of columns spans 42 characters.
      // Because 2·width is always at least the label's width plus 2, the padding below never
      // underflows.
      widths[c] = std::max<std::size_t>(16, (text_width(label) + 3) / 2);
      labels += std::string(2 * widths[c] - text_width(label), ' ') + label;
    }
    labels += "\n";
  }
  std::string out = "separation against frequency:\n" + labels + padded("frequency", 14);
  for (std::size_t c = 0; c < columns; ++c) {
    out += padded("left to right", widths[c]) + padded("right to left", widths[c]);
  }
  out += "\n";
  for (const SeparationRow& row : table.rows) {
    out += padded(format_text("%.1f Hz", row.frequency_hz), 14);
    for (std::size_t c = 0; c < columns; ++c) {
      // Each row must have a cell for every column; absent cells are printed through
      // optional_text.
      out += padded(optional_text(row.left_to_right_db[c], "%.1f dB"), widths[c]) +
             padded(optional_text(row.right_to_left_db[c], "%.1f dB"), widths[c]);
    }
    out += "\n";
  }
  return out;
}

JsonMember separation_table_json(const SeparationTable& table) {
  std::string columns = "[";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const SeparationColumn& column = table.columns[c];
    columns +=
        (c > 0 ? ", " : "") +
        json_inline_object({{"file", column.file.empty() ? "null" : json_string(column.file)},
                            {"take_start_s", json_number(column.take_start_s)}});
  }
  std::string rows = "[";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const SeparationRow& row = table.rows[r];
    const auto values = [](const std::vector<std::optional<double>>& cells) {
      std::string out = "[";
      for (std::size_t c = 0; c < cells.size(); ++c)
        out += (c > 0 ? ", " : "") + json_number(cells[c]);
      return out + "]";
    };
    rows += (r > 0 ? ",\n    " : "\n    ") +
            json_inline_object({{"frequency_hz", json_number(row.frequency_hz)},
                                {"left_to_right_db", values(row.left_to_right_db)},
                                {"right_to_left_db", values(row.right_to_left_db)}});
  }
  // An empty table gives "[]"; otherwise the closing bracket goes on its own indented line.
  rows += table.rows.empty() ? "]" : "\n  ]";
  return {"separation_table", "{\"columns\": " + columns + "],\n  \"rows\": " + rows + "}"};
}

// Builds one source per column, labelled only when there are several. Missing cells are skipped,
// so each line joins only the frequencies that have a value.
SeparationPlot separation_plot_for(const AlignmentOutcome& outcome,
                                   std::optional<double> floor_db) {
  SeparationPlot plot;
  plot.title = "stereo separation";
  const SeparationTable& table = outcome.table;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    SeparationSource source;
    if (table.columns.size() > 1) source.label = column_label(table.columns[c]);
    for (const SeparationRow& row : table.rows) {
      if (row.left_to_right_db[c]) {
        source.left_to_right.push_back({row.frequency_hz, *row.left_to_right_db[c]});
      }
      if (row.right_to_left_db[c]) {
        source.right_to_left.push_back({row.frequency_hz, *row.right_to_left_db[c]});
      }
    }
    plot.sources.push_back(std::move(source));
  }
  plot.floor_db = floor_db;
  return plot;
}

}  // namespace mpxcheck
