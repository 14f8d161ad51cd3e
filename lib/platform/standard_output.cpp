/*
 * Writes `text` and flushes stdout; returns nothing on success, otherwise strerror of errno, or a
 * fixed message when errno stayed 0.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mpx {

std::optional<std::string> write_standard_output(std::string_view text) {
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  const bool flushed = std::fflush(stdout) == 0;
  if (written == text.size() && flushed && !std::ferror(stdout)) return std::nullopt;
  const int reason = errno;
  if (reason == 0) return std::string("the output was cut short");
  return std::string(std::strerror(reason));
}

}  // namespace mpx
