#include <windows.h>

#include "platform/replace_file.h"
#include "platform/windows_error.h"

namespace mpx {

// Written through, so that the new name points at data already on the disk when the run says
// it is done.
int move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return errno_from_windows(GetLastError());
}

}  // namespace mpx
