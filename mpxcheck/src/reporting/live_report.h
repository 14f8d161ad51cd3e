// The lines of a live stream: one a second, and the summary in the form of a file's report.
#pragma once

#include <optional>
#include <string>

#include "analysis/analyse_file.h"
#include "analysis/live_monitor.h"
#include "session/live_session.h"

namespace mpxcheck {

// What the second's line is judged and scaled by.
struct LiveLineContext {
  double full_deviation_khz = default_full_deviation_khz;
  std::optional<double> power_limit_dbr;
};

// One line (with its line end): the second's figures for people, or one JSON object.
std::string live_second_text(const LiveSecond& second, const LiveLineContext& context);
std::string live_second_json(const LiveSecond& second, const LiveLineContext& context);

// What the summary says beyond a file's figures.
struct LiveSummaryNotes {
  LiveEnd end = LiveEnd::end_of_stream;
  std::optional<double> power_limit_dbr;
  std::size_t seconds_above_power_limit = 0;  // of the seconds with a full 60-s window
  std::size_t seconds_without_pilot = 0;
  std::size_t seconds = 0;  // lines printed
};

// The file report of what the stream held (a file's text report, or its JSON on one line).
std::string live_summary_text(const Analysis& analysis, const LiveSummaryNotes& notes);
std::string live_summary_json(const Analysis& analysis, const LiveSummaryNotes& notes);

}  // namespace mpxcheck
