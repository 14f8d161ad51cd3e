// The command line, read and checked before any file is opened.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/levels/mpx_power.h"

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

// What the command line asks for.
struct Options {
  std::vector<std::string> input_paths;  // in the order given
  std::optional<int> channel;            // 1-based; empty: find the channel carrying the pilot
  std::optional<std::string> plot_path;
  bool json = false;
  bool help = false;
  bool version = false;
  // The part of each file to measure, in seconds from its start; empty: from the start, to the
  // end. Both finite and non-negative, the end after the start.
  std::optional<double> start_s;
  std::optional<double> end_s;
  double deviation_khz = default_full_deviation_khz;  // what full scale (100 %) stands for
  std::optional<double> power_limit_dbr;
  std::optional<std::string> plot_power_path;
  std::optional<std::string> separation_plot_path;
  std::optional<double> min_separation_db;
  std::optional<double> reference_hz;        // the correction's tone; empty: nearest 1 kHz
  std::optional<std::string> settings_path;  // the Settings the played files were made with
  std::optional<std::string> manifest_path;  // or the set.json manifest of their set
  std::optional<std::string> loopback_path;  // the set recorded through the sound card alone
  // Standard input ("-") only: stop after this many seconds of signal; finite, above 0.
  std::optional<double> duration_s;

  // One input, "-": a live stream from standard input.
  bool live() const {
    return input_paths.size() == 1 && input_paths.front() == standard_input_name;
  }
  // A proof of performance: the de-emphasis its noise is measured after (µs; 0: none), its
  // limits, and the HTML page it is written to.
  double deemphasis_us = 50.0;
  std::optional<double> response_tolerance_db;
  std::optional<double> max_thd_n_percent;
  std::optional<double> min_crosstalk_db;
  std::optional<double> min_snr_db;
  std::optional<std::string> report_path;
};

// Parses the arguments after the program name; throws CheckError naming the bad argument.
Options parse_options(std::span<const std::string> arguments);

}  // namespace mpxcheck
