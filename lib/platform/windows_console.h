// The Windows start of every program here: wmain's wide arguments as UTF-8, and a console told
// that our output is UTF-8 while the program runs.
#pragma once

#include <string>
#include <vector>

namespace mpx {

// All start arguments, the program's path first, from wmain's wide strings, as UTF-8.
std::vector<std::string> utf8_arguments(int argc, wchar_t** argv);

// Tells the console that our output is UTF-8 while the program runs, and gives the operator's
// window back its own code page afterwards (the window outlives the program).
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  unsigned operator_code_page_ = 0;
};

}  // namespace mpx
