// Opens a sound file by a UTF-8 name on every system, so names outside the code page work, and
// moves in it by 64-bit offsets, so RF64 files beyond 4 GiB read too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace mpxcheck {

// Opens `path` for reading bytes; nullptr, with errno set, when it cannot. On Windows through the
// wide-character open, so that names outside the system's 8-bit code page
// (C:\Messungen\Übertragung.wav) open too.
std::FILE* open_sound_file(const std::filesystem::path& path);

// Moves the next read to byte `offset` from the start; false when the system refuses.
bool seek_sound_file(std::FILE* file, std::uint64_t offset);

}  // namespace mpxcheck
