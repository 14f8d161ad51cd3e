/*
 * Turns optional doubles and byte strings into JSON text: numbers in shortest round-trip form or
 * nine significant digits, strings repaired as UTF-8 and then escaped.
 */
#include "formats/json_text.h"

#include <charconv>
#include <cmath>

#include "formats/text_format.h"
#include "formats/utf8_text.h"

namespace mpx {

std::string json_number(std::optional<double> value, JsonDigits digits) {
  // An absent, infinite or NaN value writes null rather than a token JSON cannot hold.
  if (!value || !std::isfinite(*value)) return "null";
  if (digits == JsonDigits::nine_significant) return format_text("%.9g", *value);
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, *value);
  return std::string(text, result.ptr);
}

std::string json_string(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : as_utf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += hex_digits[byte >> 4];
      out += hex_digits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace mpx
