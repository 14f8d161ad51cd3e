// The Settings file's text: six fields separated by blanks, tabs or line ends, read in this order
// (anything after the sixth is ignored):
//   output directory, lead-in seconds, tone seconds, lead-out seconds,
//   subcarrier phase correction (radians), subcarrier amplitude correction (factor).
// Each field must read wholly as its value, the way the C library's scanf reads "%s", "%ld" and
// "%lf". The generator reads its Settings with this and the analyser reads the Settings a
// recording was made with, so both accept and refuse the same files, in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mpx {

inline constexpr int settings_field_count = 6;
inline constexpr const char* settings_field_names[settings_field_count] = {
    "output_directory",
    "lead_in_seconds",
    "tone_seconds",
    "lead_out_seconds",
    "subcarrier_phase_correction",
    "subcarrier_amplitude_correction"};

// Six short fields; a larger file is not a Settings file and is not read at length.
inline constexpr std::size_t max_settings_bytes = 64 * 1024;
// The most seconds of 2-channel, 192 kHz, 24-bit audio that the 32-bit RIFF sizes can describe:
// (2^32 - 1 - 36 header bytes) / 1,152,000 bytes a second, rounded down.
inline constexpr std::int64_t max_total_seconds = 3728;

struct SettingsValues {
  std::string output_directory;
  std::int32_t lead_in_seconds = 0;
  std::int32_t tone_seconds = 0;
  std::int32_t lead_out_seconds = 0;
  double subcarrier_phase_correction = 0.0;
  double subcarrier_amplitude_correction = 1.0;
};

// The fields in order until the first one that is missing or does not read as its value.
struct SettingsReading {
  SettingsValues values;
  int fields_read = 0;                 // fields that read as their values
  std::optional<std::string> problem;  // why reading stopped, naming the field
};
SettingsReading read_settings_text(std::string_view text);

// Why values that read well cannot make a file: a correction that is not a finite number, a
// negative duration, or durations adding up to more than max_total_seconds. Corrections are
// looked at first.
std::optional<std::string> settings_values_problem(const SettingsValues& values);

// The six fields on one line, as a Settings file holds them; the corrections with six decimals
// (1e-6 rad and 1e-6 of gain leave crosstalk near -120 dB), a phase that rounds to zero as 0.
std::string settings_line(const SettingsValues& values);

// Why settings_line(values) would not read back as these values, so that no one is handed a line
// the generator refuses or reads otherwise: a folder name with a blank (or none) ends the first
// field early, and durations it refuses (settings_values_problem). Empty when it reads back.
std::optional<std::string> settings_line_problem(const SettingsValues& values);

// A correction as the Settings line gives it: six decimals, in full however large, and a value
// that rounds to zero as 0.000000, never -0.000000.
std::string correction_text(double value);

// The correction a Settings line holding correction_text(value) gives mpxtone: `value` to six
// decimals, as it is read back. What a pasted line does is predicted from this, not from `value`.
double correction_as_printed(double value);

}  // namespace mpx
