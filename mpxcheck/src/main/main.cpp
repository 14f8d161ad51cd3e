// mpxcheck: measures an FM-stereo multiplex WAV file (ITU-R BS.450 pilot-tone system) and says
// whether it is within the usual broadcast tolerances. Exit status: 0 within tolerance, 1 out of
// tolerance, 2 could not analyse (or could not write the plot asked for).
#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyse_file.h"
#include "check_error.h"
#include "main/options.h"
#include "os/utf8_path.h"
#include "reporting/plot_request.h"
#include "reporting/replace_file.h"
#include "reporting/report.h"
#include "reporting/svg_plot.h"

#if defined(_WIN32)
#include "os/windows_console.h"
#endif

namespace {

constexpr int exit_pass = 0;
constexpr int exit_out_of_tolerance = 1;
constexpr int exit_cannot_analyse = 2;

int fail(const std::string& message) {
  std::cerr << "mpxcheck: error: " << message << '\n';
  return exit_cannot_analyse;
}

// True when `plot` names the input file itself, also through a symbolic or hard link (same
// device and inode): writing the plot there would destroy the recording.
bool is_the_input(const std::string& plot, const std::string& input) {
  std::error_code error;
  return std::filesystem::equivalent(path_from_utf8(plot), path_from_utf8(input), error);
}

// The plot's error, if writing it failed.
std::optional<std::string> write_plot(const std::string& path, const Analysis& analysis) {
  try {
    replace_file(path_from_utf8(path), render_spectrum_svg(plot_for(analysis)));
  } catch (const CheckError& error) {
    return path + ": " + error.what();
  }
  return std::nullopt;
}

// Everything but the catch-all: checks the options, analyses, prints, writes the plot.
int run(const std::vector<std::string>& arguments) {
  Options options;
  try {
    options = parse_options(arguments);
  } catch (const CheckError& error) {
    return fail(std::string(error.what()) + " (" + usage_text + ")");
  }
  if (options.help) {
    std::cout << usage_text << '\n';
    return exit_pass;
  }
  if (options.plot_path && is_the_input(*options.plot_path, options.input_path)) {
    return fail(*options.plot_path + ": is the input file; the plot would overwrite it");
  }
  Analysis analysis;
  try {
    analysis = analyse_file(path_from_utf8(options.input_path), options.channel);
  } catch (const CheckError& error) {
    return fail(options.input_path + ": " + error.what());
  } catch (const std::bad_alloc&) {
    return fail(options.input_path + ": too large to hold in memory");
  } catch (const std::exception& error) {
    return fail(options.input_path + ": " + error.what());
  }
  // The analysis stands even when its plot cannot be written: the report comes first.
  const std::optional<std::string> plot_error =
      options.plot_path ? write_plot(*options.plot_path, analysis) : std::nullopt;
  std::cout << (options.json ? json_report(analysis) : text_report(analysis)) << std::flush;
  if (plot_error) return fail(*plot_error);
  return analysis.verdict.pass() ? exit_pass : exit_out_of_tolerance;
}

// `arguments` are the words after the program name, as UTF-8.
int start(const std::vector<std::string>& arguments) {
#ifdef SIGXFSZ
  // A write past the file-size limit (ulimit -f) then fails with its reason instead of killing us.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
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

#if defined(_WIN32)
// Wide start arguments, so that file names outside the system's 8-bit code page arrive intact.
int wmain(int argc, wchar_t** argv) {
  const Utf8Console console;
  return start(utf8_arguments(argc, argv));
}
#else
int main(int argc, char** argv) { return start({argv + (argc > 0 ? 1 : 0), argv + argc}); }
#endif
