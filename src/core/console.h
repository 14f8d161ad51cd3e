// Console messages and the one error type of a run.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/shown_text.h"  // shown_text, non_finite_text: console text for what was typed

namespace mpx {

// A failure that ends the run; main reports it once, on standard error.
struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// printf-style formatting, so every message keeps its exact field widths and decimals.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
format(const char* pattern, ...);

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
