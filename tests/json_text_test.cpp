// The one JSON string escaper and the UTF-8 helpers both programs write names with. Names are
// bytes: each case is a name a file system can hold and the JSON text both programs must write.
#include "formats/json_text.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/utf8_text.h"

namespace mpx {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

TEST(JsonText, EscapesAndReplacesAsBothProgramsWrite) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      // Quote and backslash: the two characters JSON escapes with a backslash alone.
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      // Every control character below U+0020 as \u00xx, line end and tab too.
      {"line end and tab", "a\nb\tc\x1F", "\"a\\u000ab\\u0009c\\u001f\""},
      // DEL and the C1 controls are text to JSON.
      {"DEL and C1", "\x7F\xC2\x9B", "\"\x7F\xC2\x9B\""},
      // A three-byte sequence cut after two bytes is one maximal subpart: one replacement.
      {"cut three-byte sequence", "a\xE2\x82", "\"a" + fffd + "\""},
      // A four-byte sequence cut after three bytes, then a letter: one replacement, letter kept.
      {"cut four-byte sequence",
       "\xF0\x9F\x8E"
       "b",
       "\"" + fffd + "b\""},
      // A lead byte followed by a byte that cannot continue it: the second byte starts afresh.
      {"lead before a quote", "\xC3\"", "\"" + fffd + "\\\"\""},
      // An overlong '/', which must not become a path separator.
      {"overlong slash", "\xC0\xAF", "\"" + fffd + fffd + "\""},
      // Code points at the top of each length stay as they are.
      {"well-formed", "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       "\"\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(json_string(c.bytes), c.json);
  }
}

TEST(Utf8Text, EncodesWhatItDecodesAtEveryLengthBoundary) {
  // The first and last code point of each encoded length, and the two ends of the surrogates.
  const char32_t code_points[] = {0x0,    0x7F,   0x80,   0x7FF,   0x800,
                                  0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
  const std::size_t lengths[] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4};
  for (std::size_t i = 0; i < std::size(code_points); ++i) {
    SCOPED_TRACE(static_cast<unsigned long>(code_points[i]));
    std::string bytes;
    append_utf8(bytes, code_points[i]);
    ASSERT_EQ(bytes.size(), lengths[i]);
    const Utf8Sequence read = decode_utf8(bytes, 0);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.code_point, code_points[i]);
    EXPECT_EQ(read.length, lengths[i]);
  }
}

}  // namespace
}  // namespace mpx
