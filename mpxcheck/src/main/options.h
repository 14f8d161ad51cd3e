// The command line, read and checked before any file is opened.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "session/session_request.h"

namespace mpxcheck {

// The input name that stands for standard input: a WAV stream measured as it arrives.
inline constexpr const char* standard_input_name = "-";

inline constexpr const char* usage_text =
    "usage: mpxcheck FILE.wav... | - [--duration S] [--channel N] [--start S] [--end S] [--plot "
    "FILE.svg] [--json] "
    "[--deviation-khz N] "
    "[--power-limit DBR] [--plot-power FILE.svg] [--plot-separation FILE.svg] "
    "[--min-separation DB] [--reference-hz F] [--settings FILE | --manifest set.json] [--loopback "
    "FILE.wav] [--deemphasis 50|75|0] [--response-tolerance DB] [--max-thd-n PERCENT] "
    "[--min-crosstalk DB] [--min-snr DB] [--report FILE.html]";

// What the command line asks for: the work (the session's request) and how to answer.
struct Options : SessionRequest {
  bool json = false;
  bool help = false;
  bool version = false;
  bool deviation_given = false;  // --deviation-khz, which --calibrate-pilot replaces

  // One input, "-": a live stream from standard input.
  bool live() const {
    return input_paths.size() == 1 && input_paths.front() == standard_input_name;
  }
};

// Parses the arguments after the program name; throws CheckError naming the bad argument.
Options parse_options(std::span<const std::string> arguments);

}  // namespace mpxcheck
