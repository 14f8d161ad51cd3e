// The Settings that the played files were made with, read from a Settings file or from the
// set.json manifest a set run leaves beside its files, and the corrected Settings line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace mpxcheck {

inline constexpr const char* manifest_leaf_name = "set.json";

// Largest files read: a Settings file is one line (mpxtone reads at most 64 KiB of one), a
// manifest a few hundred bytes per file of its set (mpxset writes at most 1 MiB).
inline constexpr std::size_t settings_limit_bytes = 64 * 1024;
inline constexpr std::size_t manifest_limit_bytes = 1024 * 1024;

// The generator's two trims of its 38 kHz subcarrier (the Settings file's fifth and sixth fields):
// the phase correction is added to the subcarrier's phase, the amplitude correction multiplies it.
struct SubcarrierTrim {
  double phase_correction_rad = 0.0;
  double amplitude_correction = 1.0;
};

struct PlayedSettings {
  std::string source = "assumed";  // where the values come from, for the report
  // Output directory, lead-in, tone and lead-out seconds, as written; the sample Settings' values
  // when nothing better is known.
  std::vector<std::string> leading_fields = {"tracks", "2", "30", "2"};
  SubcarrierTrim trim;
  // Why the values may not be those the recording was made with (a manifest that does not list
  // it); empty when there is no doubt.
  std::string warning;
};

// A Settings file: six fields separated by blanks, tabs or line ends; the fifth and sixth must be
// finite numbers. Throws CheckError naming the file, the field and why; a file that is not a
// regular one or is larger than settings_limit_bytes is refused before it is read.
PlayedSettings read_settings_file(const std::filesystem::path& path);
// The same from the file's text; `where` names it in errors and as the source.
PlayedSettings settings_from_text(const std::string& text, const std::string& where);

// A set.json manifest: {"files": [{"file": ..., "output_directory": ..., "lead_in_seconds": ...,
// "tone_seconds": ..., "lead_out_seconds": ..., "subcarrier_phase_correction": ...,
// "subcarrier_amplitude_correction": ...}, ...]}. The entry named `recording_name` is used if
// there is one; otherwise all entries must agree on the corrections, and the result carries a
// warning. Throws CheckError; refuses what is not a regular file or is above manifest_limit_bytes.
PlayedSettings read_manifest(const std::filesystem::path& path, const std::string& recording_name);
// The same from the manifest's text; `where` names it.
PlayedSettings manifest_from_text(const std::string& text, const std::string& where,
                                  const std::string& recording_name);

// The six Settings fields on one line, ready to paste into a Settings file, with `trim`'s values.
std::string settings_line(const PlayedSettings& played, const SubcarrierTrim& trim);

}  // namespace mpxcheck
