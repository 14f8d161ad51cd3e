#include "os/sound_file_open.h"

namespace mpxcheck {

SNDFILE* open_sound_file(const std::filesystem::path& path, SF_INFO* info) {
  return sf_open(path.c_str(), SFM_READ, info);
}

}  // namespace mpxcheck
