/*
 * Supplies the list of files a set run writes, either from a built-in set or from a set file.
 * separation_set and proof_set build fixed lists in code, and builtin_set picks one of them by
 * name. load_set_file reads a size-bounded file and hands its text to parse_set_file. That
 * function splits the text into lines and each line into blank-separated fields, which parse_line
 * checks with the same checked_* functions the command line uses. An error on a line is rethrown
 * with the file name and the line number.
 */
#include "set/set_list.h"

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "core/console.h"
#include "platform/small_file.h"
#include "platform/utf8_path.h"
#include "set/set_options.h"

namespace mpx {
namespace {

// The classic proof-of-performance frequencies for stereo separation, in hertz.
constexpr double separation_frequencies_hz[] = {50, 100, 400, 1000, 5000, 10000, 15000};
constexpr double separation_level_percent = 90.0;
constexpr double separation_mono_frequency_hz = 1000.0;

// Splits on spaces, tabs and carriage returns, so runs of blanks give no empty fields and a CRLF
// line ending leaves no stray character. For example, " L\t90  1000\r" gives the fields L, 90 and
// 1000.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const auto start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    const auto end = std::min(line.find_first_of(" \t\r", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// Needs at least one field, which the caller ensures by skipping empty lines. Mode C must stand
// alone, and every tone mode needs exactly three fields.
SetEntry parse_line(const std::vector<std::string_view>& fields) {
  SetEntry entry;
  entry.mode_letter = checked_mode("mode", fields[0]);
  if (entry.mode_letter == 'C') {
    if (fields.size() != 1) {
      throw UsageError("the calibration file (mode C) takes no level or frequency");
    }
    return entry;
  }
  if (fields.size() != 3) {
    throw UsageError(
        format_text("mode %c needs a level and a frequency (MODE LEVEL FREQUENCY), "
                    "found %llu fields",
                    entry.mode_letter, static_cast<unsigned long long>(fields.size())));
  }
  entry.level_percent = checked_level("level", fields[1]);
  entry.frequency_hz = checked_frequency("frequency", fields[2]);
  return entry;
}

}  // namespace

// The order is Left at the seven frequencies, then Right at the seven, then Mono, Antiphase and
// the calibration file last: 17 entries in all.
std::vector<SetEntry> separation_set() {
  std::vector<SetEntry> set;
  for (const char mode : {'L', 'R'}) {
    for (const double hz : separation_frequencies_hz) {
      set.push_back({mode, separation_level_percent, hz});
    }
  }
  set.push_back({'M', separation_level_percent, separation_mono_frequency_hz});
  set.push_back({'A', separation_level_percent, separation_mono_frequency_hz});
  set.push_back({'C', 0.0, 0.0});
  return set;
}

// Removing the calibration entry and appending Mono at 0 % keeps 17 entries: 16 tone files
// followed by the pilot-only file.
std::vector<SetEntry> proof_set() {
  std::vector<SetEntry> set = separation_set();
  std::erase_if(set, [](const SetEntry& entry) { return entry.mode_letter == 'C'; });
  set.push_back({'M', 0.0, separation_mono_frequency_hz});
  return set;
}

std::optional<std::vector<SetEntry>> builtin_set(std::string_view name) {
  if (name == "separation") return separation_set();
  if (name == "proof") return proof_set();
  return std::nullopt;
}

std::vector<SetEntry> parse_set_file(std::istream& in, const std::string& shown_name) {
  std::vector<SetEntry> set;
  std::string line;
  // number counts every line read, blank and comment lines included, so messages point at the
  // line's real place in the file.
  for (long number = 1; std::getline(in, line); ++number) {
    // A byte-order mark, which some Windows editors put before UTF-8 text, is no field.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    // Everything from the first '#' on is dropped. When there is no '#', npos keeps the whole
    // line.
    const auto comment = line.find('#');
    const auto fields = fields_of(std::string_view(line).substr(0, comment));
    if (fields.empty()) continue;
    try {
      set.push_back(parse_line(fields));
      set.back().line = number;
    } catch (const UsageError& error) {
      throw UsageError(
          format_text("set file '%s' line %ld: %s", shown_name.c_str(), number, error.what()));
    }
  }
  // A file holding only comments or blank lines is refused.
  if (set.empty()) {
    throw UsageError(format_text("set file '%s' lists no file (one a line: MODE [LEVEL FREQUENCY])",
                                 shown_name.c_str()));
  }
  return set;
}

std::vector<SetEntry> load_set_file(const std::string& path) {
  const SmallFile file = read_small_file(path_from_utf8(path), max_set_file_bytes);
  switch (file.outcome) {
    case SmallFileOutcome::read:
      break;
    case SmallFileOutcome::not_regular:
      throw UsageError(format_text("cannot open set file '%s': not a regular file", path.c_str()));
    case SmallFileOutcome::cannot_open:
      // A reason of 0 means no system reason was recorded, and the message then says "unknown
      // reason".
      throw UsageError(format_text(
          "cannot open set file '%s': %s (and it is not a built-in set: "
          "separation, proof, proof-audio)",
          path.c_str(), file.reason ? os_reason(file.reason).c_str() : "unknown reason"));
    case SmallFileOutcome::cannot_read:
      throw UsageError(format_text("cannot read set file '%s'", path.c_str()));
    case SmallFileOutcome::too_large:
      throw UsageError(format_text("set file '%s' is larger than %llu bytes", path.c_str(),
                                   static_cast<unsigned long long>(max_set_file_bytes)));
  }
  std::istringstream in(file.text);
  return parse_set_file(in, path);
}

}  // namespace mpx
