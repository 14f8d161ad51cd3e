/*
 * Converts the outcome of mpx::replace_with_contents into a CheckError that names `what` whenever
 * the write is not done.
 */
#include "reporting/replace_file.h"

#include <string>
#include <system_error>

#include "check_error.h"
#include "platform/replace_file.h"

namespace mpxcheck {

void replace_file(const std::filesystem::path& path, std::string_view contents,
                  std::string_view what) {
  const mpx::ReplaceOutcome outcome = mpx::replace_with_contents(path, contents, ".mpxcheck-");
  if (outcome.done) return;
  std::string message = "cannot write the " + std::string(what);
  // A zero reason adds no system text, so the message stays "cannot write the plot" under the
  // default `what`.
  if (outcome.reason != 0) message += ": " + std::generic_category().message(outcome.reason);
  throw CheckError(message);
}

}  // namespace mpxcheck
