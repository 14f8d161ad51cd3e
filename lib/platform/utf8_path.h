// Converts between UTF-8 text and paths, so names outside the system's code page survive.
#pragma once

#include <filesystem>
#include <string>

namespace mpx {

// Command-line arguments, the Settings file and everything the programs print are UTF-8 on every
// system. These convert between that text and file-system paths explicitly: on Windows a plain
// std::string would be taken in the system's 8-bit code page instead (and a path is wide there).
std::filesystem::path path_from_utf8(const std::string& text);
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace mpx
