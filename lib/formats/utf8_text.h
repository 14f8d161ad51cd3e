// UTF-8 read and written by hand (RFC 3629, Unicode chapter 3): file and folder names are bytes,
// not text, and both programs turn them into well-formed UTF-8 the same way before they go into
// JSON (RFC 8259 requires UTF-8) or onto a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mpx {

inline constexpr char32_t replacement_character = 0xFFFD;

// One sequence read from the bytes: the code point, or none when the bytes are ill-formed, and
// how many bytes were taken (the maximal subpart when ill-formed, at least one).
struct Utf8Sequence {
  bool valid = false;
  char32_t code_point = 0;
  std::size_t length = 1;
};
// The sequence starting at bytes[at] (at < bytes.size()). Well-formed sequences follow Unicode
// Table 3-7: no overlong forms, no surrogates, nothing past U+10FFFF.
Utf8Sequence decode_utf8(std::string_view bytes, std::size_t at);

// `code_point` (at most U+10FFFF) appended as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// `bytes` with each ill-formed sequence replaced by U+FFFD, one per maximal subpart as the
// Unicode Standard (chapter 3, "U+FFFD substitution") recommends, and so is each code point for
// which `keep` returns false.
std::string as_utf8(std::string_view bytes, bool (*keep)(char32_t) = nullptr);

// No C0 or C1 control characters (nor DEL): a file name holding an escape sequence or a line end
// must not move the cursor, recolour the terminal or forge a report line.
bool is_printable(char32_t code_point);

// `bytes` whole, fit for a terminal or a text report: well-formed UTF-8, each control character
// U+FFFD. (A message quoting what was typed uses message_excerpt instead, which cuts it short.)
std::string printable_utf8(std::string_view bytes);

}  // namespace mpx
