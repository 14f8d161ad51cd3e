// The report's way out: standard output, which the shell may have pointed at any file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mpxcheck {

// True when standard output is the regular file `path` names (the same file, however reached: a
// symbolic or hard link too). False when it is not, is no regular file, or cannot be told.
bool standard_output_is(const std::filesystem::path& path);

// Writes `text` to standard output and flushes it; the system's reason when that failed (a
// closed standard output, a full disk, /dev/full).
std::optional<std::string> write_standard_output(std::string_view text);

}  // namespace mpxcheck
