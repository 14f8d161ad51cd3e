// What `mpxcheck --help` and `mpxcheck --version` print on standard output.
#pragma once

#include <string>

namespace mpxcheck {

// Every option with its unit and default, what the report holds, and the exit statuses.
std::string help_text();

// "mpxcheck VERSION", the project's version, and a line end.
std::string version_text();

}  // namespace mpxcheck
