// Cleans bytes into text: file names are not text, but JSON, XML and terminals need it.
#pragma once

#include <string>
#include <string_view>

namespace mpxcheck {

// File names are bytes, not text: on Linux any byte but '/' and NUL may appear. JSON must be UTF-8
// (RFC 8259) and XML allows only some code points (XML 1.0, "Char"), so names are cleaned before
// they go into either.

// `bytes` with each ill-formed UTF-8 sequence replaced by U+FFFD, one per maximal subpart as the
// Unicode Standard (chapter 3, "U+FFFD substitution") recommends, and so is each code point for
// which `keep` returns false.
std::string as_utf8(std::string_view bytes, bool (*keep)(char32_t) = nullptr);

// The code points XML 1.0 allows in a document: no control characters but tab, line feed and
// carriage return, no U+FFFE or U+FFFF.
bool is_xml_char(char32_t code_point);

// No C0 or C1 control characters (nor DEL): a file name holding an escape sequence or a line end
// must not move the cursor, recolour the terminal or forge a report line.
bool is_printable(char32_t code_point);
// `bytes` fit for a terminal or a text report: well-formed UTF-8, each control character U+FFFD.
std::string shown_text(std::string_view bytes);

}  // namespace mpxcheck
