// printf-style text of any length, so a figure is never cut off.
#pragma once

#include <string>

namespace mpxcheck {

// printf-style formatting into a string as long as the figure needs: a sample of 1e300 prints as
// all of its 303 digits, never as a cut-off number without its unit.
[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);

}  // namespace mpxcheck
