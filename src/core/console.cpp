/*
 * Formats console messages and prompts, and turns a failed standard-output write into a RunError
 * that ends the run.
 */
#include "core/console.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mpx {

void print(std::ostream& out, const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  out << format_text_v(pattern, args);
  va_end(args);
}

void prompt(std::ostream& out, const char* text) { out << text << std::flush; }

void require_console(std::ostream& out) {
  out.flush();
  // A stream's fail state stays set once raised, so a write that failed in any earlier message is
  // caught here too.
  if (!out) throw RunError("cannot write to standard output");
}

std::string os_reason(int error_number) { return std::strerror(error_number); }

}  // namespace mpx
