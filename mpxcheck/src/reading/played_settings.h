// The Settings that the played files were made with, read from a Settings file or from the
// set.json manifest a set run leaves beside its files, and the corrected Settings line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/correction.h"

inline constexpr const char* manifest_leaf_name = "set.json";

struct PlayedSettings {
  std::string source = "assumed";  // where the values come from, for the report
  // Output directory, lead-in, tone and lead-out seconds, as written; the sample Settings' values
  // when nothing better is known.
  std::vector<std::string> leading_fields = {"tracks", "2", "30", "2"};
  SubcarrierTrim trim;
};

// A Settings file: six fields separated by blanks, tabs or line ends; the fifth and sixth must be
// finite numbers. Throws CheckError naming the file, the field and why.
PlayedSettings read_settings_file(const std::filesystem::path& path);

// A set.json manifest: {"files": [{"file": ..., "output_directory": ..., "lead_in_seconds": ...,
// "tone_seconds": ..., "lead_out_seconds": ..., "subcarrier_phase_correction": ...,
// "subcarrier_amplitude_correction": ...}, ...]}. The entry named `recording_name` is used if
// there is one; otherwise all entries must agree on the corrections. Throws CheckError.
PlayedSettings read_manifest(const std::filesystem::path& path, const std::string& recording_name);

// The six Settings fields on one line, ready to paste into a Settings file, with `trim`'s values.
std::string settings_line(const PlayedSettings& played, const SubcarrierTrim& trim);
