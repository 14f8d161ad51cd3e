// mpxcheck: measures FM-stereo multiplex WAV files (ITU-R BS.450 pilot-tone system) and says
// whether they are within the usual broadcast tolerances; over a test set it gives separation
// against frequency and the Settings correction for the chain. Exit status: 0 within tolerance,
// 1 out of tolerance, 2 could not analyse (or could not write a plot asked for).
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check_error.h"
#include "main/help_text.h"
#include "main/live_run.h"
#include "main/options.h"
#include "main/output_check.h"
#include "main/output_files.h"
#include "os/memory_reuse.h"
#include "platform/standard_output.h"
#include "reporting/alignment_report.h"
#include "session/file_session.h"

#if defined(_WIN32)
#include "platform/windows_console.h"
#endif

namespace mpxcheck {

namespace {

constexpr int exit_pass = 0;
constexpr int exit_out_of_tolerance = 1;
constexpr int exit_cannot_analyse = 2;

int fail(const std::string& message) {
  std::cerr << "mpxcheck: error: " << message << '\n';
  return exit_cannot_analyse;
}

// Prints the report, then the errors of the files beside it that could not be written.
int answer(const Options& options, const SessionOutcome& outcome) {
  const std::vector<std::string> file_errors = write_output_files(options, outcome);
  // A manifest that does not name the recording is fine when its files were held, one by one,
  // against the recording's tones (a recording of a set is never one of its files), and the
  // report already says when they did not match; otherwise say so here.
  const AlignmentOutcome& alignment = outcome.alignment;
  if (alignment.correction && !alignment.correction->played.warning.empty() &&
      alignment.played_source.empty() && alignment.warnings.empty()) {
    std::cerr << "mpxcheck: warning: " << alignment.correction->played.warning << '\n';
  }
  const std::optional<std::string> report_error = mpx::write_standard_output(
      full_report(outcome.analyses, alignment, outcome.verdict, options.json, outcome.proof));
  if (report_error) fail("cannot write the report: " + *report_error);
  for (const std::string& error : file_errors) fail(error);
  if (report_error || !file_errors.empty()) return exit_cannot_analyse;
  return outcome.verdict.pass() ? exit_pass : exit_out_of_tolerance;
}

// Everything but the catch-all: checks the options, runs the session, answers.
int run(const std::vector<std::string>& arguments) {
  Options options;
  try {
    options = parse_options(arguments);
  } catch (const CheckError& error) {
    return fail(std::string(error.what()) + " (" + usage_text + ")");
  }
  if (options.help || options.version) {
    std::cout << (options.help ? help_text() : version_text()) << std::flush;
    if (!std::cout) return fail("cannot write to standard output");
    return exit_pass;
  }
  try {
    if (options.live()) return run_live(options) ? exit_pass : exit_out_of_tolerance;
    if (const std::optional<std::string> problem = loopback_problem(options)) return fail(*problem);
    if (const std::optional<std::string> problem = plot_problem(options)) return fail(*problem);
    if (const std::optional<std::string> problem = report_problem(options)) return fail(*problem);
    return answer(options, run_file_session(options));
  } catch (const CheckError& error) {
    return fail(error.what());
  }
}

// `arguments` are the words after the program name, as UTF-8.
int start(const std::vector<std::string>& arguments) {
#ifdef SIGXFSZ
  // A write past the file-size limit (ulimit -f) then fails with its reason instead of killing us.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  keep_freed_memory();
  // Any failure we did not foresee (a file system error, memory running out) still ends in one
  // line and exit status 2, never in std::terminate.
  try {
    return run(arguments);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& error) {
    return fail(error.what());
  } catch (...) {
    return fail("unexpected failure");
  }
}

}  // namespace

}  // namespace mpxcheck

#if defined(_WIN32)
// Wide start arguments, so that file names outside the system's 8-bit code page arrive intact.
int wmain(int argc, wchar_t** argv) {
  const mpx::Utf8Console console;
  std::vector<std::string> arguments = mpx::utf8_arguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program's own path
  return mpxcheck::start(arguments);
}
#else
int main(int argc, char** argv) {
  return mpxcheck::start({argv + (argc > 0 ? 1 : 0), argv + argc});
}
#endif
