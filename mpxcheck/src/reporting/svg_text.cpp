#include "reporting/svg_text.h"

#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

std::string svg_number(double value) { return format_text("%.1f", value); }

std::string svg_escaped(const std::string& text) {
  std::string out;
  for (const char c : as_utf8(text, is_xml_char)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace mpxcheck
