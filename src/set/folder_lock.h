// The output folder held by one set run at a time: two runs writing into one folder would each
// leave a manifest that does not match the files. The lock is the system's advisory lock on a
// file in the folder, so a run that is killed holds it no longer, and the file is removed when
// the run ends.
#pragma once

#include <cstdint>
#include <string>

namespace mpx {

inline constexpr const char* lock_leaf_name = "set.lock";

class FolderLock {
 public:
  // Takes the lock on `folder`. Throws RunError when another run holds it, or when the lock
  // file cannot be made (a missing or read-only folder), naming the folder and the reason.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::string path_;
  std::intptr_t handle_ = -1;
};

}  // namespace mpx
