/*
 * Builds the text of the two files a set run leaves beside its output, a JSON manifest and an
 * extended M3U playlist, both from the same list of ManifestEntry values and in the same order.
 * manifest_json first writes the optional set members through add_member. It then writes one
 * object per entry: audio_object when the entry has a nonzero audio_rate_hz, multiplex_object
 * otherwise. Each of these fills a fixed array of value texts and hands it to object_line together
 * with the matching key list. playlist_m3u titles each entry by mode word, level and frequency and
 * gives its length in seconds, while utc_now_text supplies the timestamp callers store in
 * written_utc.
 */
#include "set/manifest.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/console.h"
#include "set/audio_set.h"

namespace mpx {
namespace {

// Turns a mode letter into the word shown in playlist titles. Any letter other than M, L, R or A,
// such as C, falls to the default, so that file's title is that word alone.
const char* mode_name(char letter) {
  switch (letter) {
    case 'M':
      return "Mono";
    case 'L':
      return "Left";
    case 'R':
      return "Right";
    case 'A':
      return "Antiphase";
    default:
      return "calibration";
  }
}

// In check mode leaf_name is used as it stands; every other file gets ".wav" appended. The
// manifest and the playlist both name files through this function, so they always agree.
std::string file_name(const GeneratorSettings& settings) {
  return is_check_mode(settings) ? settings.leaf_name : settings.leaf_name + ".wav";
}

// What the audio set's levels mean, in its manifest.
constexpr const char* audio_level_reference =
    "level_dbfs: the sine's peak in dBFS of the audio file (0 dBFS: a peak of 8388352 in 24 "
    "bits); level_percent: the same in percent of full modulation on a coder aligned so that "
    "0 dBFS gives 100 %";

// Values that only a tone has become JSON null when there is no tone, so the key still appears in
// its fixed place in the object.
std::string number_or_null(bool present, double value) {
  return present ? json_number(value, JsonDigits::round_trip) : "null";
}

// Writes one JSON object on one line, indented two spaces, pairing keys[k] with values[k]. Values
// are appended as they are, so each must already be JSON text: a quoted string, a number or null.
// With count 0 the result is "  {}".
std::string object_line(const char* const* keys, const std::string* values, std::size_t count) {
  std::string text = "  {";
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += ", ";
    text += json_string(keys[k]);
    text += ": ";
    text += values[k];
  }
  return text + "}";
}

// Check-mode files have no amplitude or frequency, so those two are null. Durations are written as
// plain integers with std::to_string. The corrections use round-trip digits, so reading them back
// gives the same double. The array is sized by the key count, so a surplus value does not compile.
std::string multiplex_object(const ManifestEntry& entry) {
  const GeneratorSettings& s = entry.settings;
  const bool tone = !is_check_mode(s);
  // In the order of manifest_entry_keys.
  const std::string values[manifest_entry_key_count] = {
      json_string(file_name(s)),
      json_string(std::string(1, s.mode_letter)),
      number_or_null(tone, s.amplitude_percent),
      number_or_null(tone, s.tone_frequency),
      json_string(s.output_directory),
      std::to_string(s.lead_in_seconds),
      std::to_string(s.tone_seconds),
      std::to_string(s.lead_out_seconds),
      json_number(s.subcarrier_phase_correction, JsonDigits::round_trip),
      json_number(s.subcarrier_amplitude_correction, JsonDigits::round_trip),
      json_string(entry.sha256_hex),
      json_string(entry.written_utc)};
  return object_line(manifest_entry_keys, values, manifest_entry_key_count);
}

// Here 0 % marks the silence file: its level_dbfs and frequency are null, while amplitude_percent
// itself is always written. The dBFS value comes from the magnitude of the percentage, so -50 and
// 50 give the same level_dbfs.
std::string audio_object(const ManifestEntry& entry) {
  const GeneratorSettings& s = entry.settings;
  const bool tone = s.amplitude_percent != 0.0;
  // In the order of manifest_audio_entry_keys.
  const std::string values[manifest_audio_entry_key_count] = {
      json_string(file_name(s)),
      json_string(std::string(1, s.mode_letter)),
      json_number(s.amplitude_percent, JsonDigits::round_trip),
      number_or_null(tone, dbfs_from_percent(std::fabs(s.amplitude_percent))),
      number_or_null(tone, s.tone_frequency),
      std::to_string(entry.audio_rate_hz),
      json_string(s.output_directory),
      std::to_string(s.lead_in_seconds),
      std::to_string(s.tone_seconds),
      std::to_string(s.lead_out_seconds),
      json_string(entry.sha256_hex),
      json_string(entry.written_utc)};
  return object_line(manifest_audio_entry_keys, values, manifest_audio_entry_key_count);
}

// Appends one "key": value pair followed by ", ". Every header member is followed by the files
// member, so the trailing separator always leads into valid JSON.
void add_member(std::string& text, const char* key, const std::string& value) {
  text += json_string(key);
  text += ": ";
  text += value;
  text += ", ";
}

}  // namespace

// If gmtime fails, the buffer keeps its empty start and the result is an empty string. 32 bytes is
// enough for the 20 characters of the format plus the terminator.
std::string utc_now_text() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  if (const std::tm* utc = std::gmtime(&now))
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

std::string manifest_json(const std::vector<ManifestEntry>& entries,
                          const std::optional<ManifestSet>& set) {
  std::string text = "{";
  // Header members come in a fixed order, set name then level then level reference, and each is
  // added only when it is present.
  if (set) {
    add_member(text, manifest_set_key, json_string(set->name));
    if (set->level_percent) {
      add_member(text, manifest_set_level_key,
                 json_number(*set->level_percent, JsonDigits::round_trip));
    }
    if (set->audio)
      add_member(text, manifest_level_reference_key, json_string(audio_level_reference));
  }
  text += json_string(manifest_files_key);
  text += ": [\n";
  // Objects are separated by ",\n", with a bare newline after the last one, so the array has no
  // trailing comma. With no entries the list is "[\n]".
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += entries[i].audio_rate_hz != 0 ? audio_object(entries[i]) : multiplex_object(entries[i]);
    text += i + 1 < entries.size() ? ",\n" : "\n";
  }
  text += "]}\n";
  return text;
}

std::string playlist_m3u(const std::vector<ManifestEntry>& entries) {
  std::string text = "#EXTM3U\n";
  for (const auto& entry : entries) {
    const GeneratorSettings& s = entry.settings;
    // The playlist length is the whole file: lead-in, tone and lead-out seconds summed in long.
    const long seconds = static_cast<long>(s.lead_in_seconds) + s.tone_seconds + s.lead_out_seconds;
    std::string title = mode_name(s.mode_letter);
    // Audio files at 0 % are titled "silence". Other audio files are titled "<mode> X dBFS F Hz",
    // with X to one decimal and F in round-trip digits.
    if (entry.audio_rate_hz != 0) {
      title = s.amplitude_percent == 0.0
                  ? std::string("silence")
                  : format_text("%s %.1f dBFS %s Hz", title.c_str(),
                                dbfs_from_percent(std::fabs(s.amplitude_percent)),
                                json_number(s.tone_frequency, JsonDigits::round_trip).c_str());
    } else if (!is_check_mode(s)) {
      // Multiplex tone files get "<mode> <level> % <frequency> Hz". The check-mode file keeps its
      // mode word alone.
      title += format_text(" %s %% %s Hz",
                           json_number(s.amplitude_percent, JsonDigits::round_trip).c_str(),
                           json_number(s.tone_frequency, JsonDigits::round_trip).c_str());
    }
    text += format_text("#EXTINF:%ld,%s\n%s\n", seconds, title.c_str(), file_name(s).c_str());
  }
  return text;
}

}  // namespace mpx
