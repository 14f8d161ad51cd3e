#include "reporting/utf8_text.h"

namespace mpxcheck {

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool is_printable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F); }

std::string shown_text(std::string_view bytes) { return as_utf8(bytes, is_printable); }

}  // namespace mpxcheck
