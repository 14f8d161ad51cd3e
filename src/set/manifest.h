// What a set run leaves beside its files, so that a recording can be paired with what was sent:
// set.json (each file's name, signal, the Settings values used, its SHA-256 and when it was
// written) and set.m3u (the
// files as a playlist, in the same order).
#pragma once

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
};

// The time now as written_utc holds it.
std::string utc_now_text();

// The JSON text: {"files": [ {...}, ... ]}, one object a line, keys in the order of
// manifest_entry_keys (level_percent and frequency_hz are null for the calibration file). With a
// set name (a built-in set's, or the set file as given), {"set": NAME, "files": [...]}.
std::string manifest_json(const std::vector<ManifestEntry>& entries,
                          const std::optional<std::string>& set_name = std::nullopt);

// An extended M3U playlist of the file names (beside it, so relative).
std::string playlist_m3u(const std::vector<ManifestEntry>& entries);

}  // namespace mpx
