// The files a run writes beside its report: the plots and the proof's page.
#pragma once

#include <string>
#include <vector>

#include "session/file_session.h"
#include "session/session_request.h"

namespace mpxcheck {

// Writes each plot and the page the request names; returns the error of each that could not be
// written, in the order of the options' table (the analysis stands without them).
std::vector<std::string> write_output_files(const SessionRequest& request,
                                            const SessionOutcome& outcome);

}  // namespace mpxcheck
