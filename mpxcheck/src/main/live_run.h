// Live mode: `mpxcheck -` measures a WAV stream from standard input as it arrives.
#pragma once

#include "main/options.h"

namespace mpxcheck {

// Reads the stream until it ends, an interrupt comes (then up to the end of the second it is
// in) or --duration is reached, printing a line every second and the summary at the end; returns
// whether the verdict passed. Throws CheckError with the whole message when the stream cannot be
// read or measured, or the report cannot be written.
bool run_live(const Options& options);

}  // namespace mpxcheck
