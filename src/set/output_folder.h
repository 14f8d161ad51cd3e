// The folder mpxset writes into: made when it is missing, as `mkdir -p` would, so that a set can
// go straight into a new folder; removed again when the run fails before anything went into it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mpx {

// Makes `folder` (UTF-8) and any missing folders above it. Returns those it made, the outermost
// first. Throws RunError naming the folder and the system's reason when `folder` is not a folder
// or cannot be made.
std::vector<std::filesystem::path> make_output_folder(const std::string& folder);

// Removes the folders make_output_folder made, innermost first, each only if it is empty.
void remove_made_folders(const std::vector<std::filesystem::path>& made) noexcept;

}  // namespace mpx
