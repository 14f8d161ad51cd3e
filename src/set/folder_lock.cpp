/*
 * The constructor takes an exclusive lock on set.lock in the folder and registers the path with
 * file_ops, or throws. The destructor unlocks and removes the file, and it runs only for a lock
 * that was taken.
 */
#include "set/folder_lock.h"

#include <cerrno>

#include "core/console.h"
#include "os/file_ops.h"

namespace mpx {

FolderLock::FolderLock(const std::string& folder) : path_(folder + "/" + lock_leaf_name) {
  handle_ = file_ops::lock_exclusive(path_);
  if (handle_ >= 0) {
    file_ops::hold_lock_path(path_);
    return;
  }
  // errno is saved at once, before formatting could change it; EAGAIN means another run holds the
  // lock.
  const int reason = errno;
  if (reason == EAGAIN) {
    throw RunError(
        format_text("another set is being written into '%s' (its lock file '%s' is held): "
                    "wait for that run to end, or choose another --output-dir",
                    folder.c_str(), path_.c_str()));
  }
  throw RunError(
      format_text("cannot create lock file '%s': %s", path_.c_str(), os_reason(reason).c_str()));
}

FolderLock::~FolderLock() { file_ops::unlock_and_remove(handle_, path_); }

}  // namespace mpx
