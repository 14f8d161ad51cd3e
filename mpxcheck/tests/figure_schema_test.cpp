// The reference guide's key tables against the figure schema, so that neither can drift: every
// key a report writes is documented in its table, every documented key is one the reports write,
// and a table row naming a report line names the line the schema gives its keys.
#include "reporting/figure_schema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mpxcheck {
namespace {

using Row = std::vector<std::string>;  // a table row's cells, trimmed

// The rows of every table of the markdown text whose header is `header`, the separator left out.
std::vector<Row> table_rows(const std::string& markdown, const std::string& header) {
  std::vector<Row> rows;
  std::istringstream in(markdown);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == header) {
      inside = true;
      std::getline(in, line);  // | --- | --- |
      continue;
    }
    if (!inside) continue;
    if (line.empty() || line[0] != '|') {
      inside = false;
      continue;
    }
    Row row;
    std::istringstream cells(line.substr(1));
    std::string cell;
    while (std::getline(cells, cell, '|')) {
      const auto first = cell.find_first_not_of(' ');
      row.push_back(first == std::string::npos
                        ? ""
                        : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    }
    rows.push_back(row);
  }
  return rows;
}

// The `key`s a cell names.
std::vector<std::string> keys_in(const std::string& cell) {
  std::vector<std::string> keys;
  const std::regex key("`([a-z0-9_]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), key); it != std::sregex_iterator();
       ++it) {
    keys.push_back((*it)[1]);
  }
  return keys;
}

// The names in a report-line cell: "left, right" names two lines.
std::set<std::string> names_in(const std::string& cell) {
  std::set<std::string> names;
  std::istringstream in(cell);
  std::string name;
  while (std::getline(in, name, ',')) names.insert(name.substr(name.find_first_not_of(' ')));
  return names;
}

std::string reference_text() {
  std::ifstream in(MPXCHECK_REFERENCE_MD);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct KeyTable {
  const char* what;
  std::string header;
  std::size_t key_column;
  unsigned json;                      // the JsonObject the table documents
  std::set<std::string> not_figures;  // keys of the object that are no figure
};

TEST(FigureSchema, ReferenceTablesListTheSchemasKeys) {
  const std::string reference = reference_text();
  ASSERT_FALSE(reference.empty()) << MPXCHECK_REFERENCE_MD;
  const KeyTable tables[] = {
      // A file's report: the MPX power table continues the first.
      {"file report",
       "| line | JSON key | meaning |",
       1,
       in_file_json,
       {"part_start_s", "part_end_s", "pilot_calibration", "mpx_power_series_dbr", "verdict"}},
      // A live stream's second.
      {"live second",
       "| per-second key | meaning |",
       0,
       in_live_json,
       {"kind", "above_power_limit"}},
      // The proof's object, each point and the noise.
      {"proof", "| proof JSON key | meaning |", 0, in_proof_json, {"points", "noise"}},
      {"proof point", "| point key | meaning |", 0, in_proof_point_json, {}},
      {"proof noise", "| noise key | meaning |", 0, in_proof_noise_json, {"file"}},
      // The alignment loop's correction: its figures and what says where it comes from.
      {"correction",
       "| correction key | meaning |",
       0,
       in_correction_json,
       {"reference_hz", "file", "start_s", "other_file", "other_start_s", "played_settings",
        "played_phase_correction_rad", "played_amplitude_correction", "phase_correction_rad",
        "amplitude_correction", "settings_line", "settings_line_problem", "not_correctable"}},
  };
  for (const KeyTable& table : tables) {
    SCOPED_TRACE(table.what);
    std::set<std::string> documented;
    for (const Row& row : table_rows(reference, table.header)) {
      ASSERT_GT(row.size(), table.key_column);
      for (const std::string& key : keys_in(row[table.key_column])) documented.insert(key);
    }
    std::set<std::string> written = table.not_figures;
    for (const FigureDefinition& f : figure_schema()) {
      if (f.json & table.json) written.insert(std::string(f.json_key));
    }
    EXPECT_EQ(documented, written);
  }
}

TEST(FigureSchema, ReferenceRowsNameTheLinesOfTheirKeys) {
  std::map<std::string, const FigureDefinition*> by_key;
  for (const FigureDefinition& f : figure_schema()) {
    if (f.json & in_file_json) by_key[std::string(f.json_key)] = &f;
  }
  for (const Row& row : table_rows(reference_text(), "| line | JSON key | meaning |")) {
    SCOPED_TRACE(row[0] + " | " + row[1]);
    if (row[0].empty()) continue;  // a key of the line above
    for (const std::string& key : keys_in(row[1])) {
      const auto found = by_key.find(key);
      if (found == by_key.end()) continue;  // no figure: part, verdict
      EXPECT_TRUE(names_in(row[0]).count(std::string(found->second->label)))
          << key << " is printed on the line '" << found->second->label << "'";
    }
  }
}

TEST(FigureSchema, EveryShownFigureHasANameAndAUnit) {
  for (const FigureDefinition& f : figure_schema()) {
    SCOPED_TRACE(std::string(f.json_key));
    EXPECT_FALSE(f.label.empty());
    // A figure printed alone says its unit, which its format prints after it.
    for (const char* format : {f.file_format, f.live_format, f.proof_format, f.html_format}) {
      if (format == nullptr || f.unit.empty()) continue;
      const std::string unit = f.unit == "%" ? "%%" : f.unit == "us" ? "s" : std::string(f.unit);
      EXPECT_NE(std::string(format).find(unit), std::string::npos) << format;
    }
  }
}

}  // namespace
}  // namespace mpxcheck
