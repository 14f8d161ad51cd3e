// The JSON reader mpxcheck reads set.json manifests with.
#include "reading/json_reader.h"

#include <gtest/gtest.h>

#include "check_error.h"

namespace mpxcheck {

namespace {

TEST(JsonReader, ReadsNestedValues) {
  const JsonNode root = parse_json(
      " {\"files\": [{\"file\": \"a\\\"b\\u00e9\\ud83d\\ude00\", \"level\": -9.5e-1, "
      "\"ok\": true, \"off\": false, \"none\": null}, []], \"empty\": {}} ");
  ASSERT_EQ(root.kind, JsonNode::Kind::object);
  const JsonNode* files = root.find("files");
  ASSERT_TRUE(files != nullptr && files->kind == JsonNode::Kind::array);
  ASSERT_EQ(files->items.size(), 2u);
  const JsonNode& entry = files->items[0];
  EXPECT_EQ(entry.find("file")->text, "a\"b\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(entry.find("level")->number, -0.95);
  EXPECT_TRUE(entry.find("ok")->boolean);
  EXPECT_EQ(entry.find("off")->kind, JsonNode::Kind::boolean);
  EXPECT_FALSE(entry.find("off")->boolean);
  EXPECT_EQ(entry.find("none")->kind, JsonNode::Kind::null);
  EXPECT_EQ(entry.find("missing"), nullptr);
  EXPECT_TRUE(files->items[1].items.empty());
  EXPECT_TRUE(root.find("empty")->fields.empty());
}

// Well-formed text at the edges of what is refused: a lone 0, 0 with a fraction, and UTF-8 of
// two, three and four bytes kept as written.
TEST(JsonReader, ReadsZerosAndUtf8AtTheEdges) {
  const JsonNode root = parse_json("[0, -0.5, 0e1, \"\xc3\xa9\xe2\x82\xac\xf4\x8f\xbf\xbf\"]");
  ASSERT_EQ(root.items.size(), 4u);
  EXPECT_EQ(root.items[0].number, 0);
  EXPECT_EQ(root.items[1].number, -0.5);
  EXPECT_EQ(root.items[2].number, 0);
  EXPECT_EQ(root.items[3].text, "\xc3\xa9\xe2\x82\xac\xf4\x8f\xbf\xbf");
}

TEST(JsonReader, RefusesMalformedText) {
  struct Row {
    const char* name;
    std::string text;
    const char* reason;
  };
  const std::vector<Row> rows = {
      // Nothing at all.
      {"empty", "", "byte 0: expected a value"},
      // A member without its value.
      {"missing_value", "{\"a\": }", "byte 6: expected a value"},
      // An object left open.
      {"unclosed", "{\"a\": 1", "expected '}'"},
      // Two values.
      {"trailing", "1 2", "byte 2: text after the value"},
      // A string running to the end.
      {"open_string", "\"abc", "unterminated string"},
      // A raw line end inside a string.
      {"control", "\"a\nb\"", "control character"},
      // Numbers as JSON writes them only: no leading '+', no bare '.5' or '1.', no 'nan'.
      {"plus", "+1", "byte 0: expected a value"},
      {"bare_fraction", ".5", "byte 0: expected a value"},
      {"open_fraction", "1.", "byte 2: expected a digit"},
      {"nan", "nan", "byte 0: expected a value"},
      // Too large for a double.
      {"huge", "1e999", "number out of range"},
      // Half of a surrogate pair.
      {"lone_surrogate", "\"\\ud83d\"", "unpaired surrogate"},
      // The same key twice: readers differ on which counts, so neither does.
      {"duplicate_key", "{\"file\": \"a\", \"file\": \"b\"}", "byte 14: duplicate key \"file\""},
      // Bytes that are not UTF-8 inside a string: a lone continuation byte, a cut-off sequence,
      // an overlong '/', an encoded surrogate and a code point above U+10FFFF.
      {"lone_continuation", "\"a\x80\"", "byte 2: invalid UTF-8"},
      {"cut_sequence", "\"\xc3\"", "byte 1: invalid UTF-8"},
      {"overlong", "\"\xc0\xaf\"", "byte 1: invalid UTF-8"},
      {"encoded_surrogate", "\"\xed\xa0\x80\"", "byte 1: invalid UTF-8"},
      {"above_unicode", "\"\xf4\x90\x80\x80\"", "byte 1: invalid UTF-8"},
      // Leading zeros, which some readers take as octal.
      {"leading_zero", "[012]", "byte 1: leading zero"},
      {"negative_leading_zero", "-00.5", "byte 1: leading zero"},
      // Nesting deeper than any manifest.
      {"deep", std::string(100, '[') + std::string(100, ']'), "nested too deeply"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      parse_json(row.text);
      ADD_FAILURE() << "accepted";
    } catch (const CheckError& error) {
      EXPECT_NE(std::string(error.what()).find(row.reason), std::string::npos) << error.what();
    }
  }
}

}  // namespace

}  // namespace mpxcheck
