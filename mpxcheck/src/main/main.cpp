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
#include "reporting/power_plot.h"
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
std::optional<std::string> write_plot(const std::string& path, const std::string& svg) {
  try {
    replace_file(path_from_utf8(path), svg);
  } catch (const CheckError& error) {
    return path + ": " + error.what();
  }
  return std::nullopt;
}

std::optional<std::string> write_power_plot(const std::string& path, const Analysis& analysis,
                                            std::optional<double> limit_dbr) {
  if (!analysis.mpx_power) {
    return path + ": no MPX power to plot: a calibration file carries no multiplex signal";
  }
  PowerPlot plot;
  plot.title = analysis.file_name + ", MPX power (ITU-R BS.412, 60-s windows) and peak deviation";
  plot.power = &*analysis.mpx_power;
  plot.duration_s = analysis.duration_s;
  plot.full_deviation_khz = analysis.full_deviation_khz;
  plot.limit_dbr = limit_dbr;
  return write_plot(path, render_power_svg(plot));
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
  for (const std::optional<std::string>& plot : {options.plot_path, options.plot_power_path}) {
    if (plot && is_the_input(*plot, options.input_path)) {
      return fail(*plot + ": is the input file; the plot would overwrite it");
    }
  }
  if (options.plot_path && options.plot_power_path &&
      path_from_utf8(*options.plot_path).lexically_normal() ==
          path_from_utf8(*options.plot_power_path).lexically_normal()) {
    return fail(*options.plot_path + ": named for both --plot and --plot-power");
  }
  Analysis analysis;
  try {
    analysis = analyse_file(path_from_utf8(options.input_path),
                            {options.channel, options.deviation_khz, options.power_limit_dbr});
  } catch (const CheckError& error) {
    return fail(options.input_path + ": " + error.what());
  } catch (const std::bad_alloc&) {
    return fail(options.input_path + ": too large to hold in memory");
  } catch (const std::exception& error) {
    return fail(options.input_path + ": " + error.what());
  }
  // The analysis stands even when its plot cannot be written: the report comes first.
  std::vector<std::string> plot_errors;
  if (options.plot_path) {
    if (auto error = write_plot(*options.plot_path, render_spectrum_svg(plot_for(analysis)))) {
      plot_errors.push_back(*error);
    }
  }
  if (options.plot_power_path) {
    if (auto error =
            write_power_plot(*options.plot_power_path, analysis, options.power_limit_dbr)) {
      plot_errors.push_back(*error);
    }
  }
  std::cout << (options.json ? json_report(analysis) : text_report(analysis)) << std::flush;
  for (const std::string& error : plot_errors) fail(error);
  if (!plot_errors.empty()) return exit_cannot_analyse;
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
