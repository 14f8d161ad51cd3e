// What a set run leaves beside its files, so that a recording can be paired with what was sent:
// set.json (each file's name, signal, the Settings values used, its SHA-256 and when it was
// written) and set.m3u (the
// files as a playlist, in the same order).
#pragma once

#include <string>
#include <vector>

#include "core/generator_settings.h"

namespace mpx {

inline constexpr const char* manifest_leaf_name = "set.json";
inline constexpr const char* playlist_leaf_name = "set.m3u";

struct ManifestEntry {
  GeneratorSettings settings;  // as the file was made: leaf_name, mode, level, Settings fields
  std::string sha256_hex;
  // When the file was finished, UTC, as "YYYY-MM-DDTHH:MM:SSZ" (ISO 8601): a recording made
  // before it cannot have been played from this file.
  std::string written_utc;
};

// The time now as written_utc holds it.
std::string utc_now_text();

// The JSON text: {"files": [ {...}, ... ]}, one object a line, keys in the order
//   file, mode, level_percent, frequency_hz, output_directory, lead_in_seconds, tone_seconds,
//   lead_out_seconds, subcarrier_phase_correction, subcarrier_amplitude_correction, sha256,
//   written_utc
// (level_percent and frequency_hz are null for the calibration file).
std::string manifest_json(const std::vector<ManifestEntry>& entries);

// An extended M3U playlist of the file names (beside it, so relative).
std::string playlist_m3u(const std::vector<ManifestEntry>& entries);

// A JSON string literal: quotes, backslashes and control characters escaped, UTF-8 kept, and each
// byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string json_string(const std::string& text);

// The shortest decimal text that reads back as the same double.
std::string json_number(double value);

}  // namespace mpx
