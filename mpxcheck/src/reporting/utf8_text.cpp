/*
 * Decides which code points may appear in XML text, so names are cleaned before escaping.
 */
#include "reporting/utf8_text.h"

namespace mpxcheck {

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace mpxcheck
