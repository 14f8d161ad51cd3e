// mpxset: writes mpxtone's test-signal files from command-line options, one file or a whole set,
// without the dialogue. See usage_text() for the options.
#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "os/file_ops.h"
#include "set/set_options.h"
#include "set/set_run.h"

#if defined(_WIN32)
#include "platform/windows_console.h"
#endif

namespace {

int run(const std::string& program_path, const std::vector<std::string>& arguments) {
  std::ostream* log = &std::cout;
  try {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const mpx::SetOptions options = mpx::parse_set_options(views);
    if (options.action == mpx::SetAction::Help) {
      std::cout << mpx::usage_text() << std::flush;
      return std::cout ? 0 : 1;
    }
    if (options.action == mpx::SetAction::Version) {
      std::cout << mpx::version_text() << std::flush;
      return std::cout ? 0 : 1;
    }
    // With the signal on standard output, the lines about it go to standard error.
    if (options.to_standard_output) log = &std::cerr;
    std::ostream silent(nullptr);
    std::ostream& lines = options.quiet ? silent : *log;

    const mpx::GeneratorSettings base = mpx::resolve_settings(options, program_path);
    const std::vector<mpx::SetEntry> entries = mpx::requested_entries(options);
    if (options.to_standard_output) {
#if !defined(_WIN32)
      // A reader that goes away shows as a failed write, reported, rather than a silent end.
      std::signal(SIGPIPE, SIG_IGN);
#endif
      mpx::write_to_standard_output(base, entries.front(), lines);
    } else {
      mpx::write_files(base, entries, mpx::requested_set(options), lines);
    }
  } catch (const std::bad_alloc&) {
    log->flush();
    std::cerr << "mpxset: error: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    log->flush();
    std::cerr << "mpxset: error: " << error.what() << '\n';
    return 1;
  }
  errno = 0;
  log->flush();
  if (!*log) {
    const int reason = errno;
    std::cerr << "mpxset: error: cannot write to standard output"
              << (reason != 0 ? ": " + mpx::os_reason(reason) : std::string()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

#if defined(_WIN32)
// Wide arguments, so folder and file names outside ASCII reach us intact (as UTF-8).
int wmain(int argc, wchar_t** argv) {
  const mpx::Utf8Console console;
  std::vector<std::string> arguments = mpx::utf8_arguments(argc, argv);
  const std::string program_path = arguments.empty() ? std::string() : arguments.front();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return run(program_path, arguments);
}
#else
int main(int argc, char** argv) {
  mpx::file_ops::hold_closed_standard_streams();
  // Past a file-size limit (ulimit -f) a write fails with EFBIG, reported, instead of the signal
  // ending the program with a header that claims bytes that never came.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run(argc > 0 && argv[0] ? argv[0] : "", arguments);
}
#endif
