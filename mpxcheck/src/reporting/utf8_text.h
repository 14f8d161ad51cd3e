// Cleans bytes into text: file names are not text, but JSON, XML and terminals need it.
#pragma once

#include "formats/utf8_text.h"

namespace mpxcheck {

// File names are bytes, not text: on Linux any byte but '/' and NUL may appear. JSON must be UTF-8
// (RFC 8259) and XML allows only some code points (XML 1.0, "Char"), so names are cleaned before
// they go into either.

// `bytes` as well-formed UTF-8, each ill-formed subpart and each code point `keep` refuses
// replaced by U+FFFD (the generator's manifest writer cleans names the same way).
using mpx::as_utf8;

// The code points XML 1.0 allows in a document: no control characters but tab, line feed and
// carriage return, no U+FFFE or U+FFFF.
bool is_xml_char(char32_t code_point);

// `bytes` fit for a terminal or a text report: well-formed UTF-8, each control character U+FFFD.
using mpx::printable_utf8;

}  // namespace mpxcheck
