/*
 * Handles standard input on Windows through the C runtime's descriptor calls and the file handles
 * behind them.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "os/interrupt.h"
#include "os/standard_input.h"

namespace mpxcheck {

bool standard_input_is_terminal() { return _isatty(_fileno(stdin)) != 0; }

bool standard_output_is_standard_input() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // Only two disk files can be the same file; a pipe or a console never counts.
  if (GetFileType(input) != FILE_TYPE_DISK || GetFileType(output) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION in{};
  BY_HANDLE_FILE_INFORMATION out{};
  if (!GetFileInformationByHandle(input, &in) || !GetFileInformationByHandle(output, &out)) {
    return false;
  }
  // The volume's serial number and the 64-bit file index together name one file.
  return in.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
         in.nFileIndexHigh == out.nFileIndexHigh && in.nFileIndexLow == out.nFileIndexLow;
}

void make_standard_input_binary() { _setmode(_fileno(stdin), _O_BINARY); }

InputRead read_standard_input(std::span<unsigned char> buffer, bool stop_on_interrupt) {
  // The interrupt is checked once, before the read; a read that is already waiting is not woken by
  // it.
  if (stop_on_interrupt && interrupt_requested()) return InputRead{0, true, std::nullopt};
  // _read takes an unsigned count and returns an int, so one read asks for at most INT_MAX bytes.
  const auto wanted = static_cast<unsigned>(buffer.size() < INT_MAX ? buffer.size() : INT_MAX);
  for (;;) {
    const int got = _read(_fileno(stdin), buffer.data(), wanted);
    if (got >= 0) return InputRead{static_cast<std::size_t>(got), false, std::nullopt};
    // A pipe whose writer has gone reads as its end, as on POSIX.
    if (GetLastError() == ERROR_BROKEN_PIPE) return InputRead{0, false, std::nullopt};
    if (errno != EINTR) return InputRead{0, false, std::string(std::strerror(errno))};
  }
}

}  // namespace mpxcheck
