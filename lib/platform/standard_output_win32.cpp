/*
 * Windows answers to the standard-output queries. Stdout counts as the named file only when it is
 * a disk file with the same volume serial and file index. It counts as a terminal when the C
 * runtime says it is a tty. Binary mode stops LF being written as CR LF.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/standard_output.h"

namespace mpx {

namespace {

// The volume serial together with the 64-bit file index identifies a file, whatever name or link
// reached it.
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool standard_output_is(const std::filesystem::path& path) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Only a disk file can be the named file, so a pipe, a console or a missing handle answers
  // false.
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION out_info{};
  if (!GetFileInformationByHandle(out, &out_info)) return false;
  // Opened for no access at all: only to learn the file's identity, whatever its sharing.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION file_info{};
  const bool known = GetFileInformationByHandle(file, &file_info) != 0;
  CloseHandle(file);
  return known && same_file(out_info, file_info);
}

bool standard_output_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

void make_standard_output_binary() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace mpx
