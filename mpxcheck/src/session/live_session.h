// Live work: a WAV stream from standard input measured as it arrives, a second at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "analysis/analyse_file.h"
#include "analysis/live_monitor.h"
#include "session/session_request.h"

namespace mpxcheck {

// Why the stream's measurement ended.
enum class LiveEnd { end_of_stream, interrupted, duration_reached };

// Where the session hands what it finds while the stream runs; the session itself prints nothing.
struct LiveListener {
  std::function<void(const LiveSecond&)> second;    // each second as it ends
  std::function<void(const std::string&)> warning;  // a warning, without "warning: "
};

// What the stream held: its summary as a file's analysis (judged), why it ended, and the seconds.
struct LiveOutcome {
  Analysis analysis;
  LiveEnd end = LiveEnd::end_of_stream;
  std::size_t seconds = 0;  // handed to the listener
  std::size_t seconds_above_power_limit = 0;
  std::size_t seconds_without_pilot = 0;
};

// Reads standard input until the stream ends, an interrupt comes (then up to the end of the
// second it is in) or the request's duration is reached. Throws CheckError with the whole message
// when the stream cannot be read or measured; what the listener throws passes through as it is.
LiveOutcome run_live_session(const SessionRequest& request, const LiveListener& listener);

}  // namespace mpxcheck
