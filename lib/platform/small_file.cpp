/*
 * Reads a small file whole and reports failure as an outcome, never as an exception: the path's
 * type is checked before opening, then at most limit_bytes + 1 bytes are read.
 */
#include "platform/small_file.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace mpx {

SmallFile read_small_file(const std::filesystem::path& path, std::size_t limit_bytes,
                          LineEnds line_ends) {
  SmallFile file;
  std::error_code ignored;
  // A status that fails or finds nothing counts as not existing, so the open below reports the
  // reason.
  const std::filesystem::file_status status = std::filesystem::status(path, ignored);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    file.outcome = SmallFileOutcome::not_regular;
    file.type = status.type();
    return file;
  }
  std::ifstream in;
  errno = 0;
  in.open(path, line_ends == LineEnds::as_stored ? std::ios::in | std::ios::binary : std::ios::in);
  if (!in.is_open()) {
    file.outcome = SmallFileOutcome::cannot_open;
    file.reason = errno;
    return file;
  }
  // One byte past the limit shows whether the file is longer: with a limit of 4, a 4-byte file
  // yields 4 bytes (read) and a 9-byte file yields 5 (too_large).
  file.text.assign(limit_bytes + 1, '\0');
  in.read(file.text.data(), static_cast<std::streamsize>(file.text.size()));
  if (in.bad()) {
    file.outcome = SmallFileOutcome::cannot_read;
    file.reason = errno;
    file.text.clear();
    return file;
  }
  file.text.resize(static_cast<std::size_t>(in.gcount()));
  if (file.text.size() > limit_bytes) file.outcome = SmallFileOutcome::too_large;
  return file;
}

}  // namespace mpx
