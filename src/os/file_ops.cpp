// What the file calls of every system have in common, built on each system's own.
#include "os/file_ops.h"

#include <cerrno>

namespace mpx::file_ops {

int write_all(int descriptor, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const long written = write_some(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace mpx::file_ops
