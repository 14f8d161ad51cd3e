#pragma once

#include <optional>
#include <span>
#include <string>

#include "analysis/mpx_power.h"

inline constexpr const char* usage_text =
    "usage: mpxcheck FILE.wav [--channel N] [--plot FILE.svg] [--json] [--deviation-khz N] "
    "[--power-limit DBR] [--plot-power FILE.svg]";

// What the command line asks for.
struct Options {
  std::string input_path;
  std::optional<int> channel;  // 1-based; empty: find the channel carrying the pilot
  std::optional<std::string> plot_path;
  bool json = false;
  bool help = false;
  double deviation_khz = default_full_deviation_khz;  // what full scale (100 %) stands for
  std::optional<double> power_limit_dbr;
  std::optional<std::string> plot_power_path;
};

// Parses the arguments after the program name; throws CheckError naming the bad argument.
Options parse_options(std::span<const std::string> arguments);
