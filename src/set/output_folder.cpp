/*
 * Creates an output folder and any missing folders above it, recording exactly which ones it made
 * so that remove_made_folders can undo them. make_output_folder first walks upward to collect the
 * missing folders, then creates them outermost first. If a creation fails, it removes the folders
 * it already made before throwing.
 */
#include "set/output_folder.h"

#include <system_error>

#include "core/console.h"
#include "platform/utf8_path.h"

namespace mpx {

std::vector<std::filesystem::path> make_output_folder(const std::string& folder) {
  std::vector<std::filesystem::path> made;
  if (folder.empty()) return made;  // the current folder
  const std::filesystem::path path = path_from_utf8(folder);
  // The missing folders, from `path` up to the first one that exists.
  std::vector<std::filesystem::path> missing;
  // Walks up until it finds an existing folder. Anything that exists but is not a folder stops the
  // run with an error, and so does a status that cannot be read.
  for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(at, error).type();
    if (type == std::filesystem::file_type::directory) break;
    if (type != std::filesystem::file_type::not_found) {
      std::string reason = error.message();
      if (!error)
        reason = std::string("'").append(utf8_from_path(at)).append("' is a file, not a folder");
      throw RunError(
          format_text("cannot create output folder '%s': %s", folder.c_str(), reason.c_str()));
    }
    missing.push_back(at);
    // A root's parent is the root itself, so this ends the walk there.
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    std::error_code error;
    // create_directory returns false with no error when the folder already exists, so only a
    // reported error stops the run.
    if (!std::filesystem::create_directory(*at, error) && error) {
      remove_made_folders(made);
      throw RunError(format_text("cannot create output folder '%s': %s", folder.c_str(),
                                 error.message().c_str()));
    }
    made.push_back(*at);
  }
  return made;
}

void remove_made_folders(const std::vector<std::filesystem::path>& made) noexcept {
  for (auto at = made.rbegin(); at != made.rend(); ++at) {
    std::error_code error;
    std::filesystem::remove(*at, error);  // removes an empty folder only
  }
}

}  // namespace mpx
