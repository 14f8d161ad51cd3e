// Standard output, which the shell may have pointed at a terminal, a pipe or any file: the
// analyser's report goes to it as text, the generator's WAV file as bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mpx {

// True when standard output is the regular file `path` names (the same file, however reached: a
// symbolic or hard link too). False when it is not, is no regular file, or cannot be told.
bool standard_output_is(const std::filesystem::path& path);

// True when standard output is a terminal, which cannot take a WAV file.
bool standard_output_is_terminal();

// Standard output as bytes: Windows would otherwise turn each LF byte into CR LF.
void make_standard_output_binary();

// Writes `text` to standard output and flushes it; the system's reason when that failed (a
// closed standard output, a full disk, /dev/full).
std::optional<std::string> write_standard_output(std::string_view text);

}  // namespace mpx
