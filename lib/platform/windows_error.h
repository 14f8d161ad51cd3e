// Windows' reasons for a failure as the C library's errno numbers, so that messages read the
// same on every system.
#pragma once

#include <windows.h>

namespace mpx {

int errno_from_windows(DWORD error);

}  // namespace mpx
