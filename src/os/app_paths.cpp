#include "os/app_paths.h"

#include <system_error>

#include "os/file_ops.h"

namespace mpx {

std::optional<std::string> directory_part(std::string_view program_path) {
  const auto cut = program_path.find_last_of(file_ops::path_separators);
  if (cut == std::string_view::npos) return std::nullopt;
  return std::string(program_path.substr(0, cut));
}

std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string executable_directory() {
  if (std::string folder = file_ops::executable_folder(); !folder.empty()) return folder;
  std::error_code error;
  const std::u8string current = std::filesystem::current_path(error).u8string();
  return error ? std::string(".") : std::string(current.begin(), current.end());
}

std::string application_directory_for(std::string_view program_path) {
  if (auto directory = directory_part(program_path)) return *directory;
  return executable_directory();
}

}  // namespace mpx
