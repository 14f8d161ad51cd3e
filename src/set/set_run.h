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
#include "set/manifest.h"
#include "set/set_list.h"
#include "set/set_options.h"

namespace mpx {

// The six Settings fields: from the options, and for those no option gives from the Settings
// file (--settings, else the one in the program's folder), read and checked as mpxtone reads it.
// Throws RunError or UsageError.
GeneratorSettings resolve_settings(const SetOptions& options, std::string_view program_path);

// The entries the options ask for: the one --mode file, the built-in set or the set file, with
// --level, when given, as the level of every tone file of a set (a file at 0 %, the pilot alone,
// is no tone and stays as it is); the audio set at --level or -18 dBFS.
std::vector<SetEntry> requested_entries(const SetOptions& options);

// The set a run writes: what its manifest says of it, and the audio set's rate (0 for the
// multiplex sets).
struct SetRequest {
  ManifestSet manifest;
  std::uint32_t audio_rate_hz = 0;
};

// The set the options ask for; nothing for a single file.
std::optional<SetRequest> requested_set(const SetOptions& options);

// Checks the whole list before anything is written (no two entries may make the same file),
// makes the output folder when it is missing, then writes each file and, for a set, set.json and
// set.m3u. `log` gets one line per file written (nothing when quiet), `warnings` one line per
// file whose multiplex clips. Throws RunError on the first failure; folders it made are removed
// again when they are still empty.
void write_files(const GeneratorSettings& base, const std::vector<SetEntry>& entries,
                 const std::optional<SetRequest>& set, std::ostream& log,
                 std::ostream& warnings = std::cerr);

// Writes the one file to standard output; its line goes to `log`, a clipping warning to
// standard error.
void write_to_standard_output(const GeneratorSettings& base, const SetEntry& entry,
                              std::ostream& log);

}  // namespace mpx
