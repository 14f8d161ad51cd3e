#include <sys/stat.h>
#include <unistd.h>

#include "platform/standard_output.h"

namespace mpx {

bool standard_output_is(const std::filesystem::path& path) {
  struct stat out {};
  struct stat file {};
  // Only a regular file can be overwritten; /dev/null or a pipe given as an input too is refused
  // as an input that is not a file, not here.
  if (fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode)) return false;
  if (stat(path.c_str(), &file) != 0) return false;
  return out.st_dev == file.st_dev && out.st_ino == file.st_ino;
}

bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

void make_standard_output_binary() {}  // bytes go out as they are

}  // namespace mpx
