// Feeds arbitrary bytes to mpxset's set-file parser. Whatever the input, a refusal names the set
// file (and the line, when one is at fault); what is accepted is a list of files each with a mode
// letter, and for the tone modes a finite level and a whole frequency in the generator's range,
// in the order of their lines. Written back one a line, the list reads back the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "core/constants.h"
#include "fuzz_checks.h"
#include "set/set_list.h"
#include "set/set_options.h"

namespace {

using fuzz::require;

void check_entry(const mpx::SetEntry& entry) {
  require(std::string("MLRAC").find(entry.mode_letter) != std::string::npos);
  if (entry.mode_letter == 'C') {
    require(entry.level_percent == 0 && entry.frequency_hz == 0);
    return;
  }
  require(std::isfinite(entry.level_percent) &&
          std::fabs(entry.level_percent) <= mpx::max_level_percent);
  require(entry.frequency_hz == std::trunc(entry.frequency_hz));
  require(entry.frequency_hz >= mpx::min_tone_frequency_hz &&
          entry.frequency_hz <= mpx::max_tone_frequency_hz);
}

std::string written(const std::vector<mpx::SetEntry>& set) {
  std::string text;
  for (const mpx::SetEntry& entry : set) {
    char line[128];
    if (entry.mode_letter == 'C') {
      std::snprintf(line, sizeof line, "C\n");
    } else {
      std::snprintf(line, sizeof line, "%c %.17g %.17g\n", entry.mode_letter, entry.level_percent,
                    entry.frequency_hz);
    }
    text += line;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "fuzz.set";
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<mpx::SetEntry> set;
  try {
    set = mpx::parse_set_file(in, name);
  } catch (const mpx::UsageError& error) {
    require(fuzz::starts_with(error.what(), "set file '" + name + "' "));
    return 0;
  }
  require(!set.empty());
  for (std::size_t i = 0; i < set.size(); ++i) {
    check_entry(set[i]);
    require(set[i].line >= 1 && (i == 0 || set[i].line > set[i - 1].line));
  }
  std::istringstream again_text(written(set));
  const std::vector<mpx::SetEntry> again = mpx::parse_set_file(again_text, name);
  require(again.size() == set.size());
  for (std::size_t i = 0; i < set.size(); ++i) {
    require(again[i].mode_letter == set[i].mode_letter);
    require(again[i].level_percent == set[i].level_percent);
    require(again[i].frequency_hz == set[i].frequency_hz);
  }
  return 0;
}
