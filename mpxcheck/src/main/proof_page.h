// The proof's page (--report), from the session's request and outcome.
#pragma once

#include <string>

#include "session/file_session.h"
#include "session/session_request.h"

namespace mpxcheck {

// Throws CheckError when there is no proof, or the reference tone cannot be read back for its
// spectrum.
std::string proof_page_html(const SessionRequest& request, const SessionOutcome& outcome);

}  // namespace mpxcheck
