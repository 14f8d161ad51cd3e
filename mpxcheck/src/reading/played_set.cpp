/*
 * Builds a PlayedSet from a set.json manifest. read_played_set reads the text up to
 * manifest_limit_bytes, has parse_manifest_json check it, and turns each "files" entry into a
 * PlayedFile with from_entry. Along the way it keeps the latest write time of any file.
 * played_file_from_name builds a PlayedFile from an mpxtone file name when there is no manifest.
 * The remaining functions convert between "YYYY-MM-DDTHH:MM:SSZ" text, file times and Unix
 * seconds.
 */
#include "reading/played_set.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <regex>

#include "check_error.h"
#include "formats/manifest_format.h"
#include "platform/utf8_path.h"
#include "reading/json_reader.h"
#include "reading/played_settings.h"

namespace mpxcheck {

namespace {

// Negative values are rejected; fractional seconds are accepted as they are.
double seconds_at(const JsonNode& entry, const char* key, const std::string& where) {
  const JsonNode* found = entry.find(key);
  if (found == nullptr || found->kind != JsonNode::Kind::number || found->number < 0) {
    throw CheckError(where + ": \"" + key + "\" missing or not a number of seconds");
  }
  return found->number;
}

PlayedFile from_entry(const JsonNode& entry, const std::string& where) {
  PlayedFile played;
  const JsonNode* file = entry.find(mpx::manifest_key::file);
  const JsonNode* mode = entry.find(mpx::manifest_key::mode);
  if (file == nullptr || file->kind != JsonNode::Kind::string) {
    throw CheckError(where + ": \"file\" missing or not a string");
  }
  // The mode must be exactly one character from "LRMAC", so "" and "LR" both fail.
  if (mode == nullptr || mode->kind != JsonNode::Kind::string || mode->text.size() != 1 ||
      std::string("LRMAC").find(mode->text[0]) == std::string::npos) {
    throw CheckError(where + ": \"mode\" missing or not one of L, R, M, A, C");
  }
  played.file = file->text;
  played.mode = mode->text[0];
  const JsonNode* frequency = entry.find(mpx::manifest_key::frequency_hz);
  // A calibration entry has no tone, so its frequency is neither read nor required.
  if (played.mode != 'C') {
    const JsonNode* level = entry.find(mpx::manifest_key::level_percent);
    // Pilot-only requires a level_percent that is present, numeric and exactly 0; a missing level
    // leaves it false.
    played.pilot_only =
        level != nullptr && level->kind == JsonNode::Kind::number && level->number == 0;
    // The audio set's silence file plays no tone, so it has no frequency (null).
    const bool no_frequency =
        played.pilot_only && frequency != nullptr && frequency->kind == JsonNode::Kind::null;
    // A frequency may be skipped only by a pilot-only entry that writes it as null. Every other
    // tone entry needs a positive number, and a pilot-only entry that gives one keeps it.
    if (!no_frequency && (frequency == nullptr || frequency->kind != JsonNode::Kind::number ||
                          frequency->number <= 0)) {
      throw CheckError(where + ": \"frequency_hz\" missing or not a frequency");
    }
    if (!no_frequency) played.frequency_hz = frequency->number;
  }
  if (const JsonNode* dbfs = entry.find(mpx::manifest_key::level_dbfs);
      dbfs != nullptr && dbfs->kind == JsonNode::Kind::number) {
    played.level_dbfs = dbfs->number;
  }
  played.lead_in_s = seconds_at(entry, mpx::manifest_key::lead_in_seconds, where);
  played.tone_s = seconds_at(entry, mpx::manifest_key::tone_seconds, where);
  played.lead_out_s = seconds_at(entry, mpx::manifest_key::lead_out_seconds, where);
  if (const JsonNode* sha256 = entry.find(mpx::manifest_key::sha256);
      sha256 != nullptr && sha256->kind == JsonNode::Kind::string) {
    played.sha256 = sha256->text;
  }
  if (const JsonNode* written = entry.find(mpx::manifest_key::written_utc);
      written != nullptr && written->kind == JsonNode::Kind::string) {
    // An unreadable written_utc leaves the time empty instead of failing the manifest.
    played.written_unix_s = unix_seconds_from_utc_text(written->text);
  }
  return played;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Counts years from March, so February (with any leap day) ends the year. era uses floor
  // division, so negative years work too. For 1970-01-01 the result is era 4, year_of_era 369,
  // day_of_year 306, day_of_era 135080, and 4*146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

}  // namespace

PlayedSet read_played_set(const std::filesystem::path& path) {
  const std::string where = mpx::utf8_from_path(path);
  const JsonNode root = parse_manifest_json(read_small_file(path, manifest_limit_bytes), where);
  const JsonNode* files = root.find(mpx::manifest_files_key);
  PlayedSet set;
  set.source = where;
  if (const JsonNode* name = root.find(mpx::manifest_set_key);
      name != nullptr && name->kind == JsonNode::Kind::string) {
    set.name = name->text;
  }
  // `files` is non-null and non-empty here, because parse_manifest_json threw otherwise.
  for (std::size_t i = 0; i < files->items.size(); ++i) {
    set.files.push_back(
        from_entry(files->items[i], where + ": file " + std::to_string(i + 1) + " of the list"));
    const std::optional<std::int64_t> written = set.files.back().written_unix_s;
    // Keeps the largest written time seen; entries without one do not change it.
    if (written && (!set.written_unix_s || *written > *set.written_unix_s)) {
      set.written_unix_s = written;
    }
  }
  // A manifest from before the write times were recorded: its own modification time.
  if (!set.written_unix_s) set.written_unix_s = modification_unix_s(path);
  return set;
}

std::optional<PlayedFile> played_file_from_name(const std::string& leaf_name) {
  // Case-insensitive and built once. "MPX_L15k000Hz090dBd24bit.wav" gives 15000 Hz through groups
  // 2 and 3; "MPX_L1000Hz090dBd24bit" gives 1000 Hz through group 4. 'C' is not a mode a name can
  // carry.
  static const std::regex name(
      "MPX_([LRMA])(?:([0-9]+)k([0-9]{3})|([0-9]+))Hz([0-9]+)dBd24bit(\\.wav)?", std::regex::icase);
  std::smatch parts;
  if (!std::regex_match(leaf_name, parts, name)) return std::nullopt;
  PlayedFile played;
  played.file = leaf_name;
  played.mode = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1].str()[0])));
  // Group 4 matches only the plain form; otherwise the kilohertz and the three-digit hertz parts
  // are added together.
  played.frequency_hz = parts[4].matched
                            ? std::stod(parts[4].str())
                            : std::stod(parts[2].str()) * 1000.0 + std::stod(parts[3].str());
  // A level written as "000" or "0" marks the pilot alone; the frequency from the name is kept
  // even then.
  played.pilot_only = std::stod(parts[5].str()) == 0;
  return played;
}

std::optional<std::int64_t> unix_seconds_from_utc_text(const std::string& text) {
  static const std::regex time(
      "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})Z");
  std::smatch parts;
  if (!std::regex_match(text, parts, time)) return std::nullopt;
  // The regex has already ensured every group is digits, so stoll cannot throw.
  const auto number = [&parts](std::size_t i) { return std::stoll(parts[i].str()); };
  if (number(2) < 1 || number(2) > 12 || number(3) < 1 || number(3) > 31) return std::nullopt;
  // For example, "1970-01-02T00:00:01Z" gives 1 * 86400 + 1 = 86401.
  return days_from_civil(number(1), static_cast<unsigned>(number(2)),
                         static_cast<unsigned>(number(3))) *
             86400 +
         number(4) * 3600 + number(5) * 60 + number(6);
}

std::optional<std::int64_t> modification_unix_s(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  // Converts from the filesystem clock to the system clock, whose epoch is 1970-01-01 UTC, before
  // counting seconds.
  const auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

std::string utc_text(std::int64_t unix_s) {
  const auto time = static_cast<std::time_t>(unix_s);
  char text[32] = "";
  // When gmtime cannot represent the time it returns null, and the result is the empty string.
  if (const std::tm* utc = std::gmtime(&time)) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  }
  return text;
}

}  // namespace mpxcheck
