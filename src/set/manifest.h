// What a set run leaves beside its files, so that a recording can be paired with what was sent:
// set.json (each file's name, signal, the Settings values used, its SHA-256 and when it was
// written) and set.m3u (the
// files as a playlist, in the same order).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/generator_settings.h"
#include "formats/json_text.h"
#include "formats/manifest_format.h"

namespace mpx {

struct ManifestEntry {
  GeneratorSettings settings;  // as the file was made: leaf_name, mode, level, Settings fields
  std::string sha256_hex;
  // When the file was finished, UTC, as "YYYY-MM-DDTHH:MM:SSZ" (ISO 8601): a recording made
  // before it cannot have been played from this file.
  std::string written_utc;
  // An audio file's frames per second (the audio set); 0 for a multiplex file.
  std::uint32_t audio_rate_hz = 0;
};

// What the manifest says of the whole set, before its list.
struct ManifestSet {
  std::string name;                     // a built-in set's, or the set file as given
  std::optional<double> level_percent;  // --level, which gave every tone file its level
  bool audio = false;                   // the audio set: how its levels are meant, after the name
};

// The time now as written_utc holds it.
std::string utc_now_text();

// The JSON text: {"files": [ {...}, ... ]}, one object a line, keys in the order of
// manifest_entry_keys (level_percent and frequency_hz are null for the calibration file), or of
// manifest_audio_entry_keys for an audio file (level_dbfs and frequency_hz null for silence).
// With a set, {"set": NAME, "files": [...]}, with "level_percent" after the name when --level gave
// it and the audio set's "level_reference" after that.
std::string manifest_json(const std::vector<ManifestEntry>& entries,
                          const std::optional<ManifestSet>& set = std::nullopt);

// An extended M3U playlist of the file names (beside it, so relative).
std::string playlist_m3u(const std::vector<ManifestEntry>& entries);

}  // namespace mpx
