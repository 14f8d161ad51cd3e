/*
 * Parses JSON text with recursive descent. A Cursor holds the text and a byte offset, and
 * parse_value looks at the next character to choose an object, array, string, literal or number.
 * Objects and arrays recurse with a depth count bounded by deepest_nesting. Every error goes
 * through Cursor::fail, which throws CheckError naming the current offset; several paths rewind
 * the offset first so the message points at the start of the bad token. parse_manifest_json wraps
 * parse_json, puts the manifest's name in front of parse errors and requires a non-empty "files"
 * array, which its callers rely on.
 */
#include "reading/json_reader.h"

#include <charconv>
#include <cmath>
#include <string>

#include "check_error.h"
#include "formats/manifest_format.h"
#include "formats/utf8_text.h"

namespace mpxcheck {

namespace {

// Deep enough for any manifest; a limit keeps hostile nesting from exhausting the stack.
constexpr int deepest_nesting = 64;

// The parsing position. `at` only moves forward except where a failing path rewinds it for the
// message, and it never passes text.size().
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  [[noreturn]] void fail(const std::string& what) const {
    throw CheckError("bad JSON at byte " + std::to_string(at) + ": " + what);
  }
  // Skips only the four JSON whitespace characters; any other byte, such as a form feed, stops it.
  void skip_space() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  }
  // Skips blanks before testing, so take and expect accept whitespace around punctuation.
  bool take(char c) {
    skip_space();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }
  // Does not skip blanks, so callers must already stand on the word. substr clamps at the end, so
  // a short tail simply fails to match.
  bool take_word(std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }
};

// Needs exactly four hex digits: the span is clamped to what remains, and the parse must stop at
// begin+4. So "12" at the end of the text, or "12g4", fails.
unsigned hex4(Cursor& c) {
  unsigned value = 0;
  const char* begin = c.text.data() + c.at;
  const auto result =
      std::from_chars(begin, begin + std::min<std::size_t>(4, c.text.size() - c.at), value, 16);
  if (result.ec != std::errc{} || result.ptr != begin + 4) c.fail("expected four hex digits");
  c.at += 4;
  return value;
}

// The length of the well-formed UTF-8 sequence starting at `at` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  // Bytes past the end read as 0, which fails every continuation test, so a sequence cut off by
  // the end of the text gives length 0.
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const auto continuation = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 are excluded because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0 the second byte must be A0 or higher (no overlong forms); after ED it must be 9F or
    // lower, which keeps out the surrogates U+D800 to U+DFFF. For example, ED A0 80 is rejected.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    // After F0 the second byte must be 90 or higher (no overlong forms); after F4 it must be 8F or
    // lower, which caps code points at U+10FFFF.
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

std::string parse_string(Cursor& c) {
  c.expect('"');
  std::string out;
  while (true) {
    if (c.at >= c.text.size()) c.fail("unterminated string");
    const char ch = c.text[c.at++];
    if (ch == '"') return out;
    if (static_cast<unsigned char>(ch) < 0x20) c.fail("control character in a string");
    if (static_cast<unsigned char>(ch) >= 0x80) {
      const std::size_t length = utf8_sequence_length(c.text, c.at - 1);
      if (length == 0) {
        // Steps back so the reported offset is the bad lead byte itself.
        --c.at;
        c.fail("invalid UTF-8 in a string");
      }
      out.append(c.text.substr(c.at - 1, length));
      c.at += length - 1;
      continue;
    }
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (c.at >= c.text.size()) c.fail("unterminated string");
    const char escape = c.text[c.at++];
    switch (escape) {
      case '"':
      case '\\':
      case '/':
        out += escape;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned code = hex4(c);
        if (code >= 0xD800 && code < 0xDC00 && c.take_word("\\u")) {
          const unsigned low = hex4(c);
          if (low < 0xDC00 || low >= 0xE000) c.fail("unpaired surrogate");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xD800 && code < 0xE000) {
          c.fail("unpaired surrogate");
        }
        mpx::append_utf8(out, static_cast<char32_t>(code));
        break;
      }
      default:
        c.fail(std::string("unknown escape '\\") + escape + "'");
    }
  }
}

// Checks the RFC 8259 number grammar by scanning first, then converts exactly the scanned span.
// This is why from_chars never sees forms JSON forbids, such as "+1", ".5" or "0x1".
double parse_number(Cursor& c) {
  const std::size_t begin = c.at;
  auto digits = [&] {
    const std::size_t first = c.at;
    while (c.at < c.text.size() && c.text[c.at] >= '0' && c.text[c.at] <= '9') ++c.at;
    if (c.at == first) c.fail("expected a digit");
  };
  if (c.at < c.text.size() && c.text[c.at] == '-') ++c.at;
  // RFC 8259: an integer part starting with 0 is the 0 alone.
  if (c.at + 1 < c.text.size() && c.text[c.at] == '0' && c.text[c.at + 1] >= '0' &&
      c.text[c.at + 1] <= '9') {
    c.fail("leading zero in a number");
  }
  // Each digits() call fails on an empty run, which rejects "-", "1." and "1e".
  digits();
  if (c.at < c.text.size() && c.text[c.at] == '.') {
    ++c.at;
    digits();
  }
  if (c.at < c.text.size() && (c.text[c.at] == 'e' || c.text[c.at] == 'E')) {
    ++c.at;
    if (c.at < c.text.size() && (c.text[c.at] == '+' || c.text[c.at] == '-')) ++c.at;
    digits();
  }
  double value = 0;
  const char* first = c.text.data() + begin;
  const auto result = std::from_chars(first, c.text.data() + c.at, value);
  // Too large a magnitude, such as 1e400, fails here. The offset is rewound so the message points
  // at the number's first byte.
  if (result.ec != std::errc{} || !std::isfinite(value)) {
    c.at = begin;
    c.fail("number out of range");
  }
  return value;
}

JsonNode parse_value(Cursor& c, int depth) {
  // The root is depth 0 and each object or array adds one, so a value nested 65 levels deep fails.
  if (depth > deepest_nesting) c.fail("nested too deeply");
  c.skip_space();
  if (c.at >= c.text.size()) c.fail("expected a value");
  JsonNode node;
  const char first = c.text[c.at];
  if (first == '{') {
    node.kind = JsonNode::Kind::object;
    c.expect('{');
    // An empty container returns at once. Otherwise each ',' must be followed by a member, so a
    // trailing comma such as {"a":1,} fails in parse_string's expect('"').
    if (c.take('}')) return node;
    do {
      c.skip_space();
      JsonField field;
      // Remembered so that a duplicate-key error points at the start of the second key, not past
      // it.
      const std::size_t key_at = c.at;
      field.key = parse_string(c);
      if (node.find(field.key) != nullptr) {
        // Readers differ on which of two equal keys counts (RFC 8259, 4): none is taken.
        c.at = key_at;
        c.fail("duplicate key \"" + field.key + "\"");
      }
      c.expect(':');
      field.value = parse_value(c, depth + 1);
      node.fields.push_back(std::move(field));
    } while (c.take(','));
    c.expect('}');
  } else if (first == '[') {
    node.kind = JsonNode::Kind::array;
    c.expect('[');
    if (c.take(']')) return node;
    do {
      node.items.push_back(parse_value(c, depth + 1));
    } while (c.take(','));
    c.expect(']');
  } else if (first == '"') {
    node.kind = JsonNode::Kind::string;
    node.text = parse_string(c);
  } else if (c.take_word("null")) {
    node.kind = JsonNode::Kind::null;
  } else if (c.take_word("true")) {
    node.kind = JsonNode::Kind::boolean;
    node.boolean = true;
  } else if (c.take_word("false")) {
    node.kind = JsonNode::Kind::boolean;
  } else if (first == '-' || (first >= '0' && first <= '9')) {
    node.kind = JsonNode::Kind::number;
    node.number = parse_number(c);
  } else {
    c.fail("expected a value");
  }
  return node;
}

}  // namespace

// A linear search returning the first match; objects built by parse_value never hold two equal
// keys.
const JsonNode* JsonNode::find(std::string_view key) const {
  for (const JsonField& field : fields) {
    if (field.key == key) return &field.value;
  }
  return nullptr;
}

JsonNode parse_json(std::string_view text) {
  Cursor c{text};
  JsonNode node = parse_value(c, 0);
  c.skip_space();
  // Rejects anything but blanks after the single value, e.g. "1 2".
  if (c.at != text.size()) c.fail("text after the value");
  return node;
}

JsonNode parse_manifest_json(std::string_view text, const std::string& where) {
  JsonNode root;
  try {
    root = parse_json(text);
  } catch (const CheckError& error) {
    const std::string reason = error.what();
    // Puts `where` in front unless the message already starts with it. rfind(where, 0) == 0 is a
    // starts-with test.
    throw CheckError(reason.rfind(where, 0) == 0 ? reason : where + ": " + reason);
  }
  const JsonNode* files = root.find(mpx::manifest_files_key);
  // Callers dereference "files" and take its front() without checking again, so this check is what
  // makes that sound.
  if (files == nullptr || files->kind != JsonNode::Kind::array || files->items.empty()) {
    throw CheckError(where + ": no \"files\" list");
  }
  return root;
}

}  // namespace mpxcheck
