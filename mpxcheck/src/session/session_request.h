// What one run of the analyser is asked to do: every option the work needs, written once. The
// command line is parsed into it (main/options.h), and the file, live and proof work read it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/levels/mpx_power.h"
#include "analysis/proof/noise.h"
#include "analysis/proof/proof.h"

namespace mpxcheck {

struct SessionRequest {
  std::vector<std::string> input_paths;  // UTF-8, in the order given
  std::optional<int> channel;            // 1-based; empty: find the channel carrying the pilot
  std::optional<std::string> plot_path;
  // The part of each file to measure, in seconds from its start; empty: from the start, to the
  // end. Both finite and non-negative, the end after the start.
  std::optional<double> start_s;
  std::optional<double> end_s;
  double deviation_khz = default_full_deviation_khz;  // what full scale (100 %) stands for
  // Instead: full scale set so that the first recording's pilot reads this injection, in percent
  // of 75 kHz (the coder's, set and checked on it); the pilot's own limit is then not judged.
  std::optional<double> calibrate_pilot_percent;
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
  // A proof of performance: the de-emphasis its noise is measured after (µs; 0: none), its
  // limits, and the HTML page it is written to.
  double deemphasis_us = default_deemphasis_us;
  std::optional<double> response_tolerance_db;
  std::optional<double> max_thd_n_percent;
  std::optional<double> min_crosstalk_db;
  std::optional<double> min_snr_db;
  std::optional<std::string> report_path;
  // The page's header rows (--report-info KEY=VALUE), in the order given.
  std::vector<std::pair<std::string, std::string>> report_info;
};

// The proof limits the request gives.
inline ProofLimits proof_limits(const SessionRequest& request) {
  return {request.response_tolerance_db, request.max_thd_n_percent, request.min_crosstalk_db,
          request.min_snr_db};
}

}  // namespace mpxcheck
