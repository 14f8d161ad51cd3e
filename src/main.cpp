// mpxtone: writes FM stereo multiplex test-signal WAV files (2 channels, 192 kHz, 24-bit).
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/generator_settings.h"
#include "os/file_ops.h"
#include "run/run_generator.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/windows_console.h"
#endif

namespace {

int run(const std::string& program_path) {
  mpx::GeneratorSettings settings;
  try {
    mpx::run_generator(settings, program_path, std::cin, std::cout);
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "mpxtone: error: " << error.what() << '\n';
    return 1;
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "mpxtone: error: cannot write to standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace

#if defined(_WIN32)
namespace {

// Started by a double-click, the program gets a console window of its own, which closes the
// moment the program ends: the operator would never see "Track finished" or an error. Started
// from a prompt, the console is shared with the shell (two processes or more) and stays.
bool console_window_is_ours_alone() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  // Input from a file or a pipe: a script, which nobody watches.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void wait_for_enter() {
  std::cout << "\nPress Enter to close this window.\n" << std::flush;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);  // keys typed ahead do not count
  wchar_t line[256];
  DWORD read = 0;
  ReadConsoleW(input, line, 256, &read, nullptr);  // returns at Enter (line input mode)
}

}  // namespace

// Wide start arguments, so a program folder with non-ASCII characters reaches us intact.
int wmain(int argc, wchar_t** argv) {
  int status = 0;
  {
    const mpx::Utf8Console console;
    const std::vector<std::string> arguments = mpx::utf8_arguments(argc, argv);
    status = run(arguments.empty() ? std::string() : arguments.front());
    if (console_window_is_ours_alone()) wait_for_enter();
  }
  return status;
}
#else
int main(int argc, char** argv) {
  mpx::file_ops::hold_closed_standard_streams();
  return run(argc > 0 && argv[0] ? argv[0] : "");
}
#endif
