// Formatted reading that behaves like the C library's scanf conversions (" %c", "%ld", "%lf",
// "%s"): each skips leading white space, takes as much as forms a value, and on failure leaves
// the field to the caller unchanged and the offending text in the input for the next read.
//
// It reads through a std::streambuf one character ahead, so an interactive console is never
// asked for more than the answer at hand. Like glibc, a few failures swallow the characters
// already looked at (a lone sign, a broken "inf" or "nan").
#pragma once

#include <cstdint>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace mpx {

class Scanner {
 public:
  explicit Scanner(std::streambuf& source) : source_(&source) {}

  // " %c": the next character that is not white space.
  std::optional<char> read_char();
  // "%ld" on a 64-bit long: decimal digits with an optional sign, clamped to the int64 range.
  std::optional<std::int64_t> read_integer();
  // "%lf": decimal or hexadecimal real numbers, inf, infinity and nan in any case.
  std::optional<double> read_real();
  // "%s": a run of characters without white space.
  std::optional<std::string> read_token();

  // Characters taken from the input so far.
  std::uint64_t consumed() const { return consumed_; }
  // The text read_real last converted, as typed (for a message about a number too large).
  const std::string& last_real_text() const { return last_real_text_; }

 private:
  int peek();
  int take();
  bool skip_space();  // false at end of input
  bool take_expected(char lower);
  // The two halves of read_real, after the sign (already in `text`); each adds what it takes
  // to `text` and tells whether it makes a number to convert.
  bool read_special_word(std::string& text);  // inf, infinity, nan in any case
  bool read_numeral(std::string& text);       // decimal or hexadecimal digits, point, exponent

  std::streambuf* source_;
  std::uint64_t consumed_ = 0;
  std::string last_real_text_;
};

// The whole text read as one number, the way the reads above take it ("%lf": decimal or
// hexadecimal, a sign, inf and nan; "%ld": decimal digits, clamped to the int64 range). Nothing
// when the text is empty, starts with white space, or has characters left over. Both programs
// read numbers given on their command lines and in the Settings file with these, so they take and
// refuse the same text.
std::optional<double> whole_real(std::string_view text);
std::optional<std::int64_t> whole_integer(std::string_view text);

}  // namespace mpx
