// printf-style text of any length, for both programs' messages and reports: a figure is never
// cut off, and every message keeps its exact field widths and decimals.
#pragma once

#include <cstdarg>
#include <string>

namespace mpx {

// printf-style formatting into a string as long as the text needs: a sample of 1e300 prints as
// all of its 303 digits, never as a cut-off number without its unit.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
format_text(const char* pattern, ...);

// The same from a va_list, for a printing function of its own.
std::string format_text_v(const char* pattern, std::va_list arguments);

}  // namespace mpx
