#include "os/sound_file_open.h"

namespace mpxcheck {

// libsndfile's wide-character open: path.c_str() is the UTF-16 name here.
SNDFILE* open_sound_file(const std::filesystem::path& path, SF_INFO* info) {
  return sf_wchar_open(path.c_str(), SFM_READ, info);
}

}  // namespace mpxcheck
