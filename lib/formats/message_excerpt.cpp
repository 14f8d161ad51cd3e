/*
 * Quotes supplied text for a one-line message, counting characters by UTF-8 lead bytes and
 * escaping control bytes, and spells non-finite numbers with an explicit sign.
 */
#include "formats/message_excerpt.h"

#include <cmath>
#include <cstdio>

namespace mpx {

std::string message_excerpt(std::string_view text) {
  std::string shown;
  std::size_t characters = 0;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool continues_character = (byte & 0xC0) == 0x80;
    // The post-increment counts lead bytes only, so the 41st lead byte stops the copy while the
    // 40th character's continuation bytes are kept: 45 ASCII bytes show 40 of them, then "... (45
    // bytes)".
    if (!continues_character && characters++ == max_shown_characters) break;
    // Bytes of 0x80 and above are copied unchanged.
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown.push_back(static_cast<char>(byte));
    }
  }
  if (at < text.size()) {
    shown += "... (" + std::to_string(text.size()) + " bytes)";
  }
  return shown;
}

std::string non_finite_text(double value) {
  const char* sign = std::signbit(value) ? "-" : "";
  return std::string(sign) + (std::isnan(value) ? "nan" : "inf");
}

}  // namespace mpx
