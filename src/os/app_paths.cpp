/*
 * Finds the program's folder, the one that holds the Settings file, in this order: the folder part
 * of the start path, then the folder the system reports for the executable, then the current
 * folder, then ".".
 */
#include "os/app_paths.h"

#include <filesystem>
#include <system_error>

#include "os/file_ops.h"
#include "platform/utf8_path.h"

namespace mpx {

std::optional<std::string> directory_part(std::string_view program_path) {
  const auto cut = program_path.find_last_of(file_ops::path_separators);
  if (cut == std::string_view::npos) return std::nullopt;
  // For "/opt/mpx/mpxtone" this gives "/opt/mpx"; for "/mpxtone" it gives an empty string, which
  // application_directory_for returns as it is.
  return std::string(program_path.substr(0, cut));
}

std::string executable_directory() {
  if (std::string folder = file_ops::executable_folder(); !folder.empty()) return folder;
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string(".") : utf8_from_path(current);
}

std::string application_directory_for(std::string_view program_path) {
  if (auto directory = directory_part(program_path)) return *directory;
  return executable_directory();
}

}  // namespace mpx
