// Text that a person or a file supplied, made fit for one line of an error message, and numbers
// that are not finite spelled the same on every system. Both programs word their refusals of
// the same input with these, so the messages agree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mpx {

// What was typed, quoted in a message: at most max_shown_characters characters (cut at a character
// boundary, with the full length in bytes given), control characters as \xNN.
inline constexpr std::size_t max_shown_characters = 40;
std::string message_excerpt(std::string_view text);

// A value that is not a finite number: inf, -inf, nan, -nan.
std::string non_finite_text(double value);

}  // namespace mpx
