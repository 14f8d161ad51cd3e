// Opens a sound file by a UTF-8 name on every system, so names outside the code page work.
#pragma once

#include <sndfile.h>

#include <filesystem>

namespace mpxcheck {

// Opens `path` with libsndfile for reading. On Windows through the wide-character open, so that
// names outside the system's 8-bit code page (C:\Messungen\Übertragung.wav) open too.
SNDFILE* open_sound_file(const std::filesystem::path& path, SF_INFO* info);

}  // namespace mpxcheck
