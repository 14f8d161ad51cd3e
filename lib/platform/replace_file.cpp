#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace mpx {

namespace {

// A name beside `path` that no file has: hidden (`prefix` starts with a dot), and random so that
// two runs never share it. It does not repeat the file's own name, so that a name at the file
// system's limit (255 bytes on most) still leaves room for it. Empty, with the reason, when the
// folder cannot be looked at.
std::filesystem::path unused_temporary_name(const std::filesystem::path& path,
                                            std::string_view prefix, int& reason) {
  std::random_device random;
  for (;;) {
    char number[16];
    std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(random()));
    const std::filesystem::path candidate =
        path.parent_path() / (std::string(prefix) + number + ".tmp");
    std::error_code error;
    const auto status = std::filesystem::symlink_status(candidate, error);
    if (status.type() == std::filesystem::file_type::not_found) return candidate;
    if (error) {
      reason = error.value();
      return {};
    }
  }
}

// Writes the whole of `contents` into a new file at `path`: 0 when done, else the errno reason,
// or -1 where the system gave none.
int write_new_file(const std::filesystem::path& path, std::string_view contents) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (out) out.flush();
  int reason = out ? 0 : errno;
  if (out.is_open()) {
    out.close();
    if (!out && reason == 0) reason = errno;
  }
  if (out) return 0;
  return reason != 0 ? reason : -1;
}

}  // namespace

ReplaceOutcome replace_with_contents(const std::filesystem::path& path, std::string_view contents,
                                     std::string_view temporary_prefix) {
  int reason = 0;
  const std::filesystem::path temporary = unused_temporary_name(path, temporary_prefix, reason);
  if (temporary.empty()) return {false, reason};
  std::error_code ignored;
  if (const int written = write_new_file(temporary, contents)) {
    std::filesystem::remove(temporary, ignored);
    return {false, written > 0 ? written : 0};
  }
  if (const int moved = move_replacing(temporary, path)) {
    std::filesystem::remove(temporary, ignored);
    return {false, moved};
  }
  return {};
}

}  // namespace mpx
