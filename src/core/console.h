// Console messages and the one error type of a run.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/message_excerpt.h"  // message_excerpt, non_finite_text: what was typed, quoted
#include "formats/text_format.h"      // format_text: printf-style text for every message

namespace mpx {

// A failure that ends the run; main reports it once, on standard error.
struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void print(std::ostream& out, const char* pattern, ...);

// A prompt that ends without a newline: shown before the program waits for the answer.
void prompt(std::ostream& out, const char* text);

// Flushes the console output; throws RunError if it could not be written (closed, a full disk).
void require_console(std::ostream& out);

// The operating system's reason for the last failed call (errno), as text.
std::string os_reason(int error_number);

}  // namespace mpx
