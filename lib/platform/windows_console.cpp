/*
 * Converts wmain's UTF-16 arguments to UTF-8, and sets the console output code page to UTF-8 for
 * the lifetime of a Utf8Console. The code page found at construction is restored afterwards.
 */
#include "platform/windows_console.h"

#include <windows.h>

namespace mpx {
namespace {

std::string utf8_from_wide(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The length counts the terminator, so a length of 1 or less, or 0 on failure, gives an empty
  // string.
  if (length <= 1) return {};
  std::string utf8(static_cast<std::size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_wide(argv[i]));
  return arguments;
}

Utf8Console::Utf8Console() : operator_code_page_(GetConsoleOutputCP()) {
  SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
  if (operator_code_page_ != 0) SetConsoleOutputCP(operator_code_page_);
}

}  // namespace mpx
