/*
 * Reports whether standard output and `path` are one file by matching the device and inode
 * numbers; if either stat fails, the answer is false.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "os/standard_output.h"

bool standard_output_is(const std::filesystem::path& path) {
  struct stat out {};
  struct stat file {};
  if (fstat(STDOUT_FILENO, &out) != 0 || stat(path.c_str(), &file) != 0) return false;
  return out.st_dev == file.st_dev && out.st_ino == file.st_ino;
}
