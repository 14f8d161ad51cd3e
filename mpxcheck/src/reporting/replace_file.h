// Writes an output file whole or not at all, so a failed run leaves earlier files intact.
#pragma once

#include <filesystem>
#include <string_view>

namespace mpxcheck {

// Writes `contents` to `path` so that `path` holds either what it held before or all of the new
// contents, never a part: the bytes go into a temporary file beside it, which replaces `path`
// only once it is complete (an earlier plot survives a full disk). Throws CheckError with the
// system's reason ("cannot write the " + `what` + ...); the temporary file is removed again.
void replace_file(const std::filesystem::path& path, std::string_view contents,
                  std::string_view what = "plot");

}  // namespace mpxcheck
