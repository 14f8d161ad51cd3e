// Replaces a file whole or not at all, so that a failed run leaves the earlier file as it was.
#pragma once

#include <filesystem>
#include <string_view>

namespace mpx {

// Moves `from` onto `to` in one step of the file system, replacing `to` if it exists: rename(2),
// or on Windows MoveFileExW, written through to the disk before it returns. 0 when done, else
// the errno reason.
int move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// What replace_with_contents() did.
struct ReplaceOutcome {
  bool done = true;
  int reason = 0;  // the errno reason of a failure; 0 where the system gave none
};

// Writes `contents` into a new temporary file beside `path` (named `temporary_prefix`, eight
// random hexadecimal digits and ".tmp"), then moves it onto `path`: `path`
// holds either what it held before or all of the new contents, never a part (an earlier page
// survives a full disk). On failure the temporary file is removed again.
ReplaceOutcome replace_with_contents(const std::filesystem::path& path, std::string_view contents,
                                     std::string_view temporary_prefix);

}  // namespace mpx
