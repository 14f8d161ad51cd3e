#include "main/output_check.h"

#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/standard_output.h"
#include "platform/utf8_path.h"
#include "reading/played_settings.h"

namespace mpxcheck {

namespace {

// A file mpxcheck reads, and what it is to the run.
struct InputFile {
  std::string path;  // UTF-8, as given
  std::string what;  // "an input file", "the --settings file", ...
};

// Every file the run may read: the recordings, the played Settings or manifest, and the set.json
// beside each recording (read when neither is given).
std::vector<InputFile> input_files(const SessionRequest& options) {
  std::vector<InputFile> inputs;
  for (const std::string& path : options.input_paths) inputs.push_back({path, "an input file"});
  if (options.settings_path) inputs.push_back({*options.settings_path, "the --settings file"});
  if (options.manifest_path) inputs.push_back({*options.manifest_path, "the --manifest file"});
  if (options.loopback_path) inputs.push_back({*options.loopback_path, "the --loopback recording"});
  for (const std::string& path : options.input_paths) {
    const std::filesystem::path beside =
        mpx::path_from_utf8(path).parent_path() / manifest_leaf_name;
    inputs.push_back({mpx::utf8_from_path(beside), "the manifest beside " + path});
  }
  return inputs;
}

// The input `output` names, also through a symbolic or hard link (same device and inode):
// writing there would destroy it.
std::optional<InputFile> input_named(const std::string& output,
                                     const std::vector<InputFile>& inputs) {
  for (const InputFile& input : inputs) {
    std::error_code error;
    if (std::filesystem::equivalent(mpx::path_from_utf8(output), mpx::path_from_utf8(input.path),
                                    error)) {
      return input;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> loopback_problem(const SessionRequest& options) {
  if (!options.loopback_path) return std::nullopt;
  for (const std::string& path : options.input_paths) {
    std::error_code error;
    if (std::filesystem::equivalent(mpx::path_from_utf8(*options.loopback_path),
                                    mpx::path_from_utf8(path), error)) {
      return "--loopback " + *options.loopback_path + " is the recording " + path +
             "; record the set through the sound card alone (output looped to input) and give "
             "that recording";
    }
  }
  return std::nullopt;
}

std::optional<std::string> report_problem(const SessionRequest& options) {
  for (const InputFile& input : input_files(options)) {
    if (mpx::standard_output_is(mpx::path_from_utf8(input.path))) {
      return "standard output is " + input.path + ", " + input.what +
             "; the report would overwrite it";
    }
  }
  return std::nullopt;
}

std::optional<std::string> plot_problem(const SessionRequest& options) {
  struct Plot {
    const char* option;
    std::optional<std::string> path;
    bool of_one_file;  // a spectrum or a power curve; the separation plot is of the whole set
    const char* what = "plot";
  };
  const Plot plots[] = {{"--plot", options.plot_path, true},
                        {"--plot-power", options.plot_power_path, true},
                        {"--plot-separation", options.separation_plot_path, false},
                        {"--report", options.report_path, false, "page"}};
  for (std::size_t i = 0; i < std::size(plots); ++i) {
    const Plot& plot = plots[i];
    if (!plot.path) continue;
    if (plot.of_one_file && options.input_paths.size() > 1) {
      return std::string(plot.option) + " draws one file; give one file with it, or use " +
             "--plot-separation for a set";
    }
    if (const std::optional<InputFile> input = input_named(*plot.path, input_files(options))) {
      return *plot.path + ": is " + input->what + "; the " + plot.what + " would overwrite it";
    }
    // `--report log >> log`: the file would be replaced under the report appended to it.
    if (mpx::standard_output_is(mpx::path_from_utf8(*plot.path))) {
      return *plot.path + ": is standard output; the " + plot.what +
             " would replace the report written there";
    }
    for (std::size_t k = i + 1; k < std::size(plots); ++k) {
      if (plots[k].path && mpx::path_from_utf8(*plot.path).lexically_normal() ==
                               mpx::path_from_utf8(*plots[k].path).lexically_normal()) {
        return *plot.path + ": named for both " + plot.option + " and " + plots[k].option;
      }
    }
  }
  return std::nullopt;
}

}  // namespace mpxcheck
