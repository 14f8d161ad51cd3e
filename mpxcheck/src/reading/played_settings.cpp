/*
 * Gets the played Settings into a PlayedSettings from one of two sources. A Settings file's text
 * goes through mpx::read_settings_text and settings_values_problem. A set.json manifest instead
 * supplies the entry for the recording's file name. read_small_file turns every failure to read a
 * size-limited file into a CheckError prefixed with its path. The subcarrier trim is always copied
 * out of the phase and amplitude corrections in the values. settings_line and
 * settings_line_problem rebuild the values with a chosen trim and pass them to the mpx formatting.
 */
#include "reading/played_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "check_error.h"
#include "formats/manifest_format.h"
#include "platform/small_file.h"
#include "platform/utf8_path.h"
#include "reading/json_reader.h"

namespace mpxcheck {

namespace {

// Names the kind of file in the not_regular message; any other file type reads as "not a regular
// file".
const char* kind_of_file(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a FIFO";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

}  // namespace

// Every outcome except read throws with the path in front. The size limit is shown in whole KiB by
// integer division, e.g. 65536 bytes shows as "64 KiB".
std::string read_small_file(const std::filesystem::path& path, std::size_t limit_bytes) {
  const std::string where = mpx::utf8_from_path(path);
  mpx::SmallFile file = mpx::read_small_file(path, limit_bytes);
  switch (file.outcome) {
    case mpx::SmallFileOutcome::read:
      break;
    case mpx::SmallFileOutcome::not_regular:
      throw CheckError(where + ": cannot read: it is " + kind_of_file(file.type));
    case mpx::SmallFileOutcome::cannot_open:
      throw CheckError(where + ": cannot open: " + std::strerror(file.reason));
    case mpx::SmallFileOutcome::cannot_read:
      throw CheckError(where + ": cannot read: " + std::strerror(file.reason));
    case mpx::SmallFileOutcome::too_large:
      throw CheckError(where + ": larger than " + std::to_string(limit_bytes / 1024) +
                       " KiB; not a file mpxcheck reads the played Settings from");
  }
  // Moves the text out of the local result instead of copying it.
  return std::move(file.text);
}

namespace {

// Callers pass only string or number kinds, and the message names just those two.
const JsonNode& member(const JsonNode& entry, const char* key, JsonNode::Kind kind,
                       const std::string& where) {
  const JsonNode* found = entry.find(key);
  if (found == nullptr || found->kind != kind) {
    const char* type = kind == JsonNode::Kind::string ? "a string" : "a number";
    throw CheckError(where + ": \"" + key + "\" missing or not " + type);
  }
  return *found;
}

// A Settings file's seconds are whole numbers from 0 up that fit a 32-bit signed integer.
constexpr std::int32_t most_seconds = std::numeric_limits<std::int32_t>::max();

std::int32_t seconds_field(const JsonNode& entry, const char* key, const std::string& where) {
  const double seconds = member(entry, key, JsonNode::Kind::number, where).number;
  // The negated range test also rejects NaN, and the trunc test rejects fractions: 3.0 passes, 2.5
  // fails, and 2147483648 is out of range.
  if (!(seconds >= 0 && seconds <= most_seconds) || seconds != std::trunc(seconds)) {
    throw CheckError(where + ": \"" + key + "\" is not a whole number of seconds from 0 to " +
                     std::to_string(most_seconds));
  }
  return static_cast<std::int32_t>(seconds);
}

// Distinct from played_set's from_entry. It requires the output directory, all three durations and
// both corrections, and every other SettingsValues field keeps its default.
PlayedSettings from_entry(const JsonNode& entry, const std::string& where) {
  PlayedSettings played;
  mpx::SettingsValues& values = played.values;
  values.output_directory =
      member(entry, mpx::manifest_key::output_directory, JsonNode::Kind::string, where).text;
  values.lead_in_seconds = seconds_field(entry, mpx::manifest_key::lead_in_seconds, where);
  values.tone_seconds = seconds_field(entry, mpx::manifest_key::tone_seconds, where);
  values.lead_out_seconds = seconds_field(entry, mpx::manifest_key::lead_out_seconds, where);
  values.subcarrier_phase_correction =
      member(entry, mpx::manifest_key::subcarrier_phase_correction, JsonNode::Kind::number, where)
          .number;
  values.subcarrier_amplitude_correction =
      member(entry, mpx::manifest_key::subcarrier_amplitude_correction, JsonNode::Kind::number,
             where)
          .number;
  played.trim = {values.subcarrier_phase_correction, values.subcarrier_amplitude_correction};
  return played;
}

// Exact comparison of the doubles: entries written with the same correction text parse to equal
// values.
bool same_trim(const SubcarrierTrim& a, const SubcarrierTrim& b) {
  return a.phase_correction_rad == b.phase_correction_rad &&
         a.amplitude_correction == b.amplitude_correction;
}

}  // namespace

PlayedSettings read_settings_file(const std::filesystem::path& path) {
  return settings_from_text(read_small_file(path, settings_limit_bytes), mpx::utf8_from_path(path));
}

PlayedSettings settings_from_text(const std::string& text, const std::string& where) {
  const mpx::SettingsReading reading = mpx::read_settings_text(text);
  // Problems with reading the text are checked before problems with the values, so only the first
  // kind of fault is reported.
  if (reading.problem) throw CheckError(where + ": " + *reading.problem);
  if (const auto problem = mpx::settings_values_problem(reading.values)) {
    throw CheckError(where + ": " + *problem);
  }
  PlayedSettings played;
  played.source = where;
  played.values = reading.values;
  played.trim = {reading.values.subcarrier_phase_correction,
                 reading.values.subcarrier_amplitude_correction};
  return played;
}

PlayedSettings read_manifest(const std::filesystem::path& path, const std::string& recording_name) {
  return manifest_from_text(read_small_file(path, manifest_limit_bytes), mpx::utf8_from_path(path),
                            recording_name);
}

PlayedSettings manifest_from_text(const std::string& text, const std::string& where,
                                  const std::string& recording_name) {
  const JsonNode root = parse_manifest_json(text, where);
  const JsonNode* files = root.find(mpx::manifest_files_key);
  // The first entry whose "file" is a string equal to recording_name wins; other entries, even
  // malformed ones, are never validated on this path.
  for (const JsonNode& entry : files->items) {
    const JsonNode* name = entry.find(mpx::manifest_key::file);
    if (name != nullptr && name->kind == JsonNode::Kind::string && name->text == recording_name) {
      PlayedSettings played = from_entry(entry, where);
      played.source = where;
      return played;
    }
  }
  // Falls back to the first entry, which is accepted only when every entry parses and carries the
  // same trim. One malformed entry anywhere throws from from_entry.
  PlayedSettings played = from_entry(files->items.front(), where);
  for (const JsonNode& entry : files->items) {
    if (!same_trim(from_entry(entry, where).trim, played.trim)) {
      throw CheckError(where + ": its files were made with different corrections and none is " +
                       "named '" + recording_name + "'; give the Settings with --settings");
    }
  }
  played.source = where;
  // The warning records for the caller that no entry named the recording and the shared
  // corrections were used instead.
  played.warning = where + ": does not list '" + recording_name +
                   "'; the corrections all its files were made with are taken as the played ones";
  return played;
}

namespace {

// Copies every played value and replaces only the two corrections with `trim`.
mpx::SettingsValues values_with(const PlayedSettings& played, const SubcarrierTrim& trim) {
  mpx::SettingsValues values = played.values;
  values.subcarrier_phase_correction = trim.phase_correction_rad;
  values.subcarrier_amplitude_correction = trim.amplitude_correction;
  return values;
}

}  // namespace

std::string settings_line(const PlayedSettings& played, const SubcarrierTrim& trim) {
  return mpx::settings_line(values_with(played, trim));
}

std::optional<std::string> settings_line_problem(const PlayedSettings& played,
                                                 const SubcarrierTrim& trim) {
  return mpx::settings_line_problem(values_with(played, trim));
}

}  // namespace mpxcheck
