// An mpxset run: the Settings values in force, then one file or a whole set, each file written
// under a temporary name and renamed when complete.
#pragma once

#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/generator_settings.h"
#include "set/set_list.h"
#include "set/set_options.h"

namespace mpx {

// The six Settings fields: from the options, and for those no option gives from the Settings
// file (--settings, else the one in the program's folder), read and checked as mpxtone reads it.
// Throws RunError or UsageError.
GeneratorSettings resolve_settings(const SetOptions& options, std::string_view program_path);

// The entries the options ask for: the one --mode file, the built-in set or the set file.
std::vector<SetEntry> requested_entries(const SetOptions& options);

// Checks the whole list before anything is written (no two entries may make the same file),
// makes the output folder when it is missing, then writes each file and, for a set, set.json and
// set.m3u. `log` gets one line per file written (nothing when quiet), `warnings` one line per
// file whose multiplex clips. Throws RunError on the first failure; folders it made are removed
// again when they are still empty.
void write_files(const GeneratorSettings& base, const std::vector<SetEntry>& entries,
                 const std::optional<std::string>& set_name, std::ostream& log,
                 std::ostream& warnings = std::cerr);

// Writes the one file to standard output; its line goes to `log`, a clipping warning to
// standard error.
void write_to_standard_output(const GeneratorSettings& base, const SetEntry& entry,
                              std::ostream& log);

}  // namespace mpx
