/*
 * Renames `from` over `to` with std::rename and returns 0, or errno, or EIO when errno is 0.
 */
#include <cerrno>
#include <cstdio>

#include "platform/replace_file.h"

namespace mpx {

int move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace mpx
