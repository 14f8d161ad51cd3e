/*
 * Opens and seeks sound files with POSIX calls.
 */
#include <sys/types.h>

#include <limits>

#include "os/sound_file_open.h"

namespace mpxcheck {

std::FILE* open_sound_file(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "rb");
}

bool seek_sound_file(std::FILE* file, std::uint64_t offset) {
  // An offset beyond off_t's range is refused rather than turned negative.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace mpxcheck
