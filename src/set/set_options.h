// mpxset's command line: GNU-style long options (--level 90, --level=90) and short ones
// (-l 90, -l90, -qm L). Every value is checked here, before anything is read or written.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mpx {

// A command line mpxset cannot run: it prints the message and exits with status 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class SetAction { Run, Help, Version };

// The six Settings file fields, each present when an option gave it.
struct SettingsOverrides {
  std::optional<std::string> output_directory;
  std::optional<std::int32_t> lead_in_seconds;
  std::optional<std::int32_t> tone_seconds;
  std::optional<std::int32_t> lead_out_seconds;
  std::optional<double> subcarrier_phase_correction;
  std::optional<double> subcarrier_amplitude_correction;
};

// True when every field is given, so no Settings file is needed.
bool gives_every_field(const SettingsOverrides& overrides);

struct SetOptions {
  SetAction action = SetAction::Run;
  // One file: the mode letter (upper case), and for the tone modes level and frequency.
  std::optional<char> mode_letter;
  std::optional<double> level_percent;
  std::optional<double> frequency_hz;  // whole hertz, 1 to 95990
  // Or a whole set: a built-in set's name or a set file's path; level_percent, when given, is
  // then the level of every tone file of the set instead of its own.
  std::optional<std::string> set;
  std::optional<std::uint32_t> sample_rate_hz;  // --rate: the audio set's frames per second
  bool to_standard_output = false;              // --output -
  bool quiet = false;
  std::optional<std::string> settings_path;
  SettingsOverrides overrides;
};

// Parses the arguments after the program name. Throws UsageError naming the option.
SetOptions parse_set_options(const std::vector<std::string_view>& arguments);

// The checks the dialogue and the Settings reader make on the same values, with the name of the
// option or set-file field in the message. Each throws UsageError.
double checked_level(std::string_view name, std::string_view text);
double checked_frequency(std::string_view name, std::string_view text);
char checked_mode(std::string_view name, std::string_view text);

// The usage text (fits one screen) and the version line.
std::string usage_text();
std::string version_text();

}  // namespace mpx
