/*
 * Shared SVG helpers: numbers to one decimal place, escaped character data, and the document's
 * opening. Each plot writes its own content between svg_document_start and its closing "</svg>".
 */
#include "reporting/svg_text.h"

#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

std::string svg_number(double value) { return format_text("%.1f", value); }

std::string svg_escaped(const std::string& text) {
  std::string out;
  // Text is first made well-formed UTF-8 holding only XML characters, then markup characters are
  // replaced byte by byte; bytes of multibyte sequences never equal these ASCII values, so they
  // pass through unchanged.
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

std::string svg_document_start(double width_px, double height_px) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_number(width_px) +
         "\" height=\"" + svg_number(height_px) + "\" viewBox=\"0 0 " + svg_number(width_px) + " " +
         svg_number(height_px) + "\">\n";
  return out + "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

}  // namespace mpxcheck
