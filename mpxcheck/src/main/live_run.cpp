/*
 * Runs the live mode. It refuses to start when standard output is the very file standard input
 * reads, hands run_live_session a listener whose callbacks print one report line per measured
 * second and each warning as it comes, and then prints the summary built from the session's
 * outcome. Any failure to write the report becomes a CheckError.
 */
#include "main/live_run.h"

#include <iostream>
#include <optional>
#include <string>

#include "check_error.h"
#include "os/standard_input.h"
#include "platform/standard_output.h"
#include "reporting/live_report.h"
#include "session/live_session.h"

namespace mpxcheck {

namespace {

// write_standard_output returns a message only on failure; throwing turns it into the one-line
// error and exit status 2 that main gives.
void print(const std::string& text) {
  if (const std::optional<std::string> error = mpx::write_standard_output(text)) {
    throw CheckError("cannot write the report: " + *error);
  }
}

}  // namespace

bool run_live(const Options& options) {
  if (standard_output_is_standard_input()) {
    throw CheckError(
        "standard output is the file standard input reads; the report would overwrite it");
  }
  const LiveLineContext context{options.deviation_khz, options.power_limit_dbr};
  LiveListener listener;
  listener.second = [&](const LiveSecond& second) {
    print(options.json ? live_second_json(second, context) : live_second_text(second, context));
  };
  listener.warning = [](const std::string& warning) {
    std::cerr << "mpxcheck: warning: " << warning << '\n';
  };
  const LiveOutcome outcome = run_live_session(options, listener);
  LiveSummaryNotes notes;
  notes.end = outcome.end;
  notes.power_limit_dbr = options.power_limit_dbr;
  notes.seconds = outcome.seconds;
  notes.seconds_above_power_limit = outcome.seconds_above_power_limit;
  notes.seconds_without_pilot = outcome.seconds_without_pilot;
  print(options.json ? live_summary_json(outcome.analysis, notes)
                     : live_summary_text(outcome.analysis, notes));
  return outcome.analysis.verdict.pass();
}

}  // namespace mpxcheck
