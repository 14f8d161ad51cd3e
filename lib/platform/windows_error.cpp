/*
 * Maps a Windows error code to an errno value: full disk, broken pipe and access cases get their
 * own numbers, and every other code becomes EIO.
 */
#include "platform/windows_error.h"

#include <cerrno>

namespace mpx {

int errno_from_windows(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:  // a pipe whose reader went away
      return EPIPE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace mpx
