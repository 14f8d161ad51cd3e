// mpxcheck: measures FM-stereo multiplex WAV files (ITU-R BS.450 pilot-tone system) and says
// whether they are within the usual broadcast tolerances; over a test set it gives separation
// against frequency and the Settings correction for the chain. Exit status: 0 within tolerance,
// 1 out of tolerance, 2 could not analyse (or could not write a plot asked for).
#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyse_file.h"
#include "check_error.h"
#include "formats/manifest_format.h"
#include "main/alignment_run.h"
#include "main/help_text.h"
#include "main/live_run.h"
#include "main/options.h"
#include "main/proof_run.h"
#include "os/memory_reuse.h"
#include "os/standard_output.h"
#include "os/utf8_path.h"
#include "reading/played_settings.h"
#include "reporting/alignment_report.h"
#include "reporting/plot_request.h"
#include "reporting/power_plot.h"
#include "reporting/replace_file.h"
#include "reporting/report.h"
#include "reporting/spectrum_plot.h"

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

// A file mpxcheck reads, and what it is to the run.
struct InputFile {
  std::string path;  // UTF-8, as given
  std::string what;  // "an input file", "the --settings file", ...
};

// Every file the run may read: the recordings, the played Settings or manifest, and the set.json
// beside each recording (read when neither is given).
std::vector<InputFile> input_files(const Options& options) {
  std::vector<InputFile> inputs;
  for (const std::string& path : options.input_paths) inputs.push_back({path, "an input file"});
  if (options.settings_path) inputs.push_back({*options.settings_path, "the --settings file"});
  if (options.manifest_path) inputs.push_back({*options.manifest_path, "the --manifest file"});
  if (options.loopback_path) inputs.push_back({*options.loopback_path, "the --loopback recording"});
  for (const std::string& path : options.input_paths) {
    const std::filesystem::path beside = path_from_utf8(path).parent_path() / manifest_leaf_name;
    inputs.push_back({utf8_from_path(beside), "the manifest beside " + path});
  }
  return inputs;
}

// The input `output` names, also through a symbolic or hard link (same device and inode):
// writing there would destroy it.
std::optional<InputFile> input_named(const std::string& output,
                                     const std::vector<InputFile>& inputs) {
  for (const InputFile& input : inputs) {
    std::error_code error;
    if (std::filesystem::equivalent(path_from_utf8(output), path_from_utf8(input.path), error)) {
      return input;
    }
  }
  return std::nullopt;
}

// Why the report cannot go to standard output: the shell points it at a file the run reads.
std::optional<std::string> report_problem(const Options& options) {
  for (const InputFile& input : input_files(options)) {
    if (standard_output_is(path_from_utf8(input.path))) {
      return "standard output is " + input.path + ", " + input.what +
             "; the report would overwrite it";
    }
  }
  return std::nullopt;
}

// Why the plots asked for cannot be written, before any file is read: one would overwrite an
// input, two would overwrite each other, or a one-file plot is asked for over several files.
std::optional<std::string> plot_problem(const Options& options) {
  struct Plot {
    const char* option;
    std::optional<std::string> path;
    bool of_one_file;  // a spectrum or a power curve; the separation plot is of the whole set
  };
  const Plot plots[] = {{"--plot", options.plot_path, true},
                        {"--plot-power", options.plot_power_path, true},
                        {"--plot-separation", options.separation_plot_path, false},
                        {"--report", options.report_path, false}};
  for (std::size_t i = 0; i < std::size(plots); ++i) {
    const Plot& plot = plots[i];
    if (!plot.path) continue;
    if (plot.of_one_file && options.input_paths.size() > 1) {
      return std::string(plot.option) + " draws one file; give one file with it, or use " +
             "--plot-separation for a set";
    }
    if (const std::optional<InputFile> input = input_named(*plot.path, input_files(options))) {
      return *plot.path + ": is " + input->what + "; the plot would overwrite it";
    }
    for (std::size_t k = i + 1; k < std::size(plots); ++k) {
      if (plots[k].path && path_from_utf8(*plot.path).lexically_normal() ==
                               path_from_utf8(*plots[k].path).lexically_normal()) {
        return *plot.path + ": named for both " + plot.option + " and " + plots[k].option;
      }
    }
  }
  return std::nullopt;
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
  if (analysis.part) {
    plot.title += ", " + part_text(*analysis.part);
    plot.duration_s = analysis.part->end_s - analysis.part->start_s;
    plot.time_origin_s = analysis.part->start_s;
  }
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
  if (options.help || options.version) {
    std::cout << (options.help ? help_text() : version_text()) << std::flush;
    if (!std::cout) return fail("cannot write to standard output");
    return exit_pass;
  }
  if (options.live()) {
    try {
      return run_live(options) ? exit_pass : exit_out_of_tolerance;
    } catch (const CheckError& error) {
      return fail(error.what());
    }
  }
  if (const std::optional<std::string> problem = plot_problem(options)) return fail(*problem);
  if (const std::optional<std::string> problem = report_problem(options)) return fail(*problem);
  const AlignmentRequest alignment = {options.input_paths,       options.reference_hz,
                                      options.min_separation_db, options.settings_path,
                                      options.manifest_path,     options.loopback_path};
  const AnalysisRequest request = {
      options.channel, options.deviation_khz, options.power_limit_dbr, gapless_parts_for(alignment),
      options.start_s, options.end_s,         options.deemphasis_us};
  // The loopback recording is measured whole: --start and --end name a part of the recordings.
  AnalysisRequest loopback_request = request;
  loopback_request.start_s.reset();
  loopback_request.end_s.reset();
  std::vector<Analysis> analyses;
  std::vector<std::string> paths = options.input_paths;
  if (options.loopback_path) paths.push_back(*options.loopback_path);
  for (const std::string& path : paths) {
    try {
      const bool is_loopback = options.loopback_path && &path == &paths.back();
      analyses.push_back(
          analyse_file(path_from_utf8(path), is_loopback ? loopback_request : request));
      if (!options.plot_path) forget_spectra(analyses.back());
    } catch (const CheckError& error) {
      return fail(path + ": " + error.what());
    } catch (const std::bad_alloc&) {
      return fail(path + ": out of memory");
    } catch (const std::exception& error) {
      return fail(path + ": " + error.what());
    }
  }
  std::optional<Analysis> loopback;
  if (options.loopback_path) {
    loopback = std::move(analyses.back());
    analyses.pop_back();
  }
  AlignmentOutcome outcome;
  try {
    outcome = run_alignment(alignment, analyses, loopback ? &*loopback : nullptr);
  } catch (const CheckError& error) {
    return fail(error.what());
  }
  const std::optional<Proof> proof = proof_for(options, analyses, outcome);
  Verdict verdict = overall_verdict(analyses, outcome);
  if (proof) {
    verdict.failures.insert(verdict.failures.end(), proof->failures.begin(), proof->failures.end());
  } else if (const std::optional<std::string> limit = proof_limit_given(options)) {
    verdict.failures.push_back("no proof of performance to hold " + *limit +
                               " to: the recording holds no tone in one channel");
  }
  // The analysis stands even when a plot cannot be written: the report comes first.
  std::vector<std::string> plot_errors;
  const auto note = [&plot_errors](std::optional<std::string> error) {
    if (error) plot_errors.push_back(*error);
  };
  if (options.plot_path) {
    note(write_plot(*options.plot_path, render_spectrum_svg(plot_for(analyses.front()))));
  }
  if (options.plot_power_path) {
    note(write_power_plot(*options.plot_power_path, analyses.front(), options.power_limit_dbr));
  }
  if (options.separation_plot_path) {
    note(write_plot(*options.separation_plot_path, render_separation_svg(separation_plot_for(
                                                       outcome, options.min_separation_db))));
  }
  if (options.report_path) {
    try {
      note(write_plot(*options.report_path,
                      proof_page_html(options, alignment, proof, outcome, verdict)));
    } catch (const CheckError& error) {
      note(*options.report_path + ": " + error.what());
    }
  }
  // A manifest that does not name the recording is fine when its files were held, one by one,
  // against the recording's tones (a recording of a set is never one of its files), and the
  // report already says when they did not match; otherwise say so here.
  if (outcome.correction && !outcome.correction->played.warning.empty() &&
      outcome.played_source.empty() && outcome.warnings.empty()) {
    std::cerr << "mpxcheck: warning: " << outcome.correction->played.warning << '\n';
  }
  const std::optional<std::string> report_error =
      write_standard_output(full_report(analyses, outcome, verdict, options.json, proof));
  if (report_error) fail("cannot write the report: " + *report_error);
  for (const std::string& error : plot_errors) fail(error);
  if (report_error || !plot_errors.empty()) return exit_cannot_analyse;
  return verdict.pass() ? exit_pass : exit_out_of_tolerance;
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
