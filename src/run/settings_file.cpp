/*
 * Reads the Settings file in two stages. load_settings_file reads the file at
 * settings.settings_path up to a size bound and turns each failed outcome into a RunError naming
 * the path. It then passes the text as a stream to read_settings_file, which parses it with
 * read_settings_text and copies the values into the settings, printing them. The output directory
 * is applied and shown as soon as it was read, even when a later field fails. The durations and
 * corrections are applied only when every field parsed, and a last check of the values can still
 * throw after they are shown.
 */
#include "run/settings_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>

#include "core/console.h"
#include "formats/settings_text.h"
#include "platform/small_file.h"
#include "platform/utf8_path.h"

namespace mpx {
namespace {

// What a path that is not a regular file is, for the message refusing it.
const char* kind_of(std::filesystem::file_type type) {
  // The default branch covers every other type, including ones the standard library may add.
  switch (type) {
    case std::filesystem::file_type::fifo:
      return "a FIFO, not a regular file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return "a device, not a regular file";
    case std::filesystem::file_type::socket:
      return "a socket, not a regular file";
    default:
      return "not a regular file";
  }
}

}  // namespace

void read_settings_file(GeneratorSettings& settings, std::istream& in, std::ostream& out) {
  std::ostringstream text;
  // Reads the whole stream in, so the parser works on one string and not on the stream.
  text << in.rdbuf();
  const SettingsReading reading = read_settings_text(text.str());
  const SettingsValues& values = reading.values;

  // The values in force are shown as far as they were read, before a field that was not.
  if (reading.fields_read >= 1) {
    // This is the only value kept from a reading that failed further on.
    settings.output_directory = values.output_directory;
    print(out, "Output to directory = %s\n", settings.output_directory.c_str());
  }
  // Thrown only after the directory line, so the operator sees what was read before the bad field.
  if (reading.problem) throw RunError(*reading.problem);

  // Reached only when all six fields parsed.
  settings.lead_in_seconds = values.lead_in_seconds;
  settings.tone_seconds = values.tone_seconds;
  settings.lead_out_seconds = values.lead_out_seconds;
  settings.subcarrier_phase_correction = values.subcarrier_phase_correction;
  settings.subcarrier_amplitude_correction = values.subcarrier_amplitude_correction;
  print(out, "Subcarrier corrections => %6.3lf phase %6.3lf amplitude\n",
        settings.subcarrier_phase_correction, settings.subcarrier_amplitude_correction);

  // The corrections are printed first, so the message shows the rejected values.
  if (const auto problem = settings_values_problem(values)) throw RunError(*problem);
}

void load_settings_file(GeneratorSettings& settings, std::ostream& out) {
  const auto path = path_from_utf8(settings.settings_path);
  const char* shown_path = settings.settings_path.c_str();

  // Six short fields; the bound keeps a wrong file from being read at length.
  const SmallFile file = read_small_file(path, max_settings_bytes, LineEnds::system_text);
  switch (file.outcome) {
    case SmallFileOutcome::read:
      break;
    case SmallFileOutcome::not_regular:
      // A directory gets the system's own text for EISDIR, so it reads like any other open
      // failure; other types use kind_of.
      throw RunError(format_text("cannot open Settings file '%s': %s", shown_path,
                                 file.type == std::filesystem::file_type::directory
                                     ? os_reason(EISDIR).c_str()
                                     : kind_of(file.type)));
    case SmallFileOutcome::cannot_open:
      throw RunError(format_text("cannot open Settings file '%s': %s", shown_path,
                                 file.reason ? os_reason(file.reason).c_str() : "unknown reason"));
    case SmallFileOutcome::cannot_read:
      throw RunError(format_text("cannot read Settings file '%s'", shown_path));
    case SmallFileOutcome::too_large:
      throw RunError(
          format_text("Settings file '%s' is larger than %llu bytes, too large for its six fields",
                      shown_path, static_cast<unsigned long long>(max_settings_bytes)));
  }
  // read_settings_file takes a stream, so the text already in memory is wrapped in one.
  std::istringstream in(file.text);
  read_settings_file(settings, in, out);
}

}  // namespace mpx
