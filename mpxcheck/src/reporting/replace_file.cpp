#include "reporting/replace_file.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "check_error.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

std::string reason_of(int error_number) {
  return error_number != 0 ? ": " + std::generic_category().message(error_number) : "";
}

std::string cannot_write(std::string_view what) { return "cannot write the " + std::string(what); }

// A name beside `path` that no file has: hidden, and random so that two runs never share it.
// It does not repeat the file's own name, so that a name at the file system's limit (255 bytes
// on most) still leaves room for it.
std::filesystem::path unused_temporary_name(const std::filesystem::path& path,
                                            std::string_view what) {
  std::random_device random;
  for (;;) {
    const std::filesystem::path candidate =
        path.parent_path() / format_text(".mpxcheck-%08x.tmp", static_cast<unsigned>(random()));
    std::error_code error;
    const auto status = std::filesystem::symlink_status(candidate, error);
    if (status.type() == std::filesystem::file_type::not_found) return candidate;
    if (error) throw CheckError(cannot_write(what) + reason_of(error.value()));
  }
}

}  // namespace

void replace_file(const std::filesystem::path& path, std::string_view contents,
                  std::string_view what) {
  const std::filesystem::path temporary = unused_temporary_name(path, what);
  errno = 0;
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (out) out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (out) out.flush();
  int write_error = out ? 0 : errno;
  if (out.is_open()) {
    out.close();
    if (!out && write_error == 0) write_error = errno;
  }
  std::error_code ignored;
  if (!out) {
    std::filesystem::remove(temporary, ignored);
    throw CheckError(cannot_write(what) + reason_of(write_error));
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, ignored);
    throw CheckError(cannot_write(what) + reason_of(error.value()));
  }
}

}  // namespace mpxcheck
