/*
 * Decodes one UTF-8 sequence at a time against the Table 3-7 byte ranges, and encodes code points
 * back. as_utf8 walks the bytes with decode_utf8, writing each valid, kept code point or U+FFFD
 * and advancing by the sequence's length.
 */
#include "formats/utf8_text.h"

namespace mpx {

Utf8Sequence decode_utf8(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {true, lead, 1};
  std::size_t length = 0;
  // Only the second byte has a narrowed range; later bytes are always 0x80 to 0xBF.
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  char32_t code_point = 0;
  // Lead bytes 0xC0 and 0xC1 could only form overlong ASCII, so they fall through with 0xF5 to
  // 0xFF and stray continuation bytes: invalid, one byte long.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) second_high = 0x9F;  // U+D800 to U+DFFF, the surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) second_high = 0x8F;  // past U+10FFFF
  } else {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    // Returning i keeps the offending byte for the next sequence: E2 82 41 gives one invalid
    // sequence of two bytes, then 'A'.
    if (at + i >= bytes.size() || byte(at + i) < low || byte(at + i) > high) return {false, 0, i};
    code_point = (code_point << 6) | (byte(at + i) & 0x3F);
  }
  return {true, code_point, length};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string as_utf8(std::string_view bytes, bool (*keep)(char32_t)) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Sequence d = decode_utf8(bytes, at);
    const bool kept = d.valid && (keep == nullptr || keep(d.code_point));
    append_utf8(out, kept ? d.code_point : replacement_character);
    // The length is always at least one, so the loop advances.
    at += d.length;
  }
  return out;
}

// Excludes U+0000 to U+001F, DEL and U+0080 to U+009F.
bool is_printable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F); }

std::string printable_utf8(std::string_view bytes) { return as_utf8(bytes, is_printable); }

}  // namespace mpx
