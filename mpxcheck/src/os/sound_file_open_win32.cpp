#include <stdio.h>

#include <limits>

#include "os/sound_file_open.h"

namespace mpxcheck {

// path.c_str() is the UTF-16 name here.
std::FILE* open_sound_file(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"rb");
}

// The C runtime's 64-bit seek: fseek's long is 32 bits on Windows.
bool seek_sound_file(std::FILE* file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return false;
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}

}  // namespace mpxcheck
