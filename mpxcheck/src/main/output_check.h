// What the run would write over before any file is read: the report on standard output, the plots
// and the page, each checked against the files the run reads and against each other.
#pragma once

#include <optional>
#include <string>

#include "session/session_request.h"

namespace mpxcheck {

// Why the --loopback recording cannot be used: it is one of the recordings of the chain itself
// (also through a link), whose correction would then come out as none at all.
std::optional<std::string> loopback_problem(const SessionRequest& options);

// Why the report cannot go to standard output: the shell points it at a file the run reads.
std::optional<std::string> report_problem(const SessionRequest& options);

// Why the plots asked for cannot be written, before any file is read: one would overwrite an
// input or standard output, two would overwrite each other, or a one-file plot is asked for over
// several files.
std::optional<std::string> plot_problem(const SessionRequest& options);

}  // namespace mpxcheck
