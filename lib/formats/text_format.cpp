/*
 * Formats printf-style into a string sized by a measuring pass first.
 */
#include "formats/text_format.h"

#include <cstdio>

namespace mpx {

std::string format_text_v(const char* pattern, std::va_list arguments) {
  std::va_list measuring;
  // The measuring call uses up its list, so it works on a copy and the second call gets the
  // original.
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, pattern, measuring);
  va_end(measuring);
  std::string text;
  // A zero or negative length gives an empty string.
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    // vsnprintf writes the terminating zero into the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
  }
  return text;
}

std::string format_text(const char* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  std::string text = format_text_v(pattern, arguments);
  va_end(arguments);
  return text;
}

}  // namespace mpx
