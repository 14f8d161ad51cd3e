// The Settings that the played files were made with, read from a Settings file or from the
// set.json manifest a set run leaves beside its files, and the corrected Settings line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "formats/manifest_format.h"
#include "formats/settings_text.h"

namespace mpxcheck {

using mpx::manifest_leaf_name;

// Largest files read: a Settings file is one line (mpxtone reads at most 64 KiB of one), a
// manifest a few hundred bytes per file of its set.
inline constexpr std::size_t settings_limit_bytes = mpx::max_settings_bytes;
inline constexpr std::size_t manifest_limit_bytes = mpx::max_manifest_bytes;

// The generator's two trims of its 38 kHz subcarrier (the Settings file's fifth and sixth fields):
// the phase correction is added to the subcarrier's phase, the amplitude correction multiplies it.
struct SubcarrierTrim {
  double phase_correction_rad = 0.0;
  double amplitude_correction = 1.0;
};

struct PlayedSettings {
  std::string source = "assumed";  // where the values come from, for the report
  // The six fields as read; the sample Settings' values when nothing better is known. The
  // corrections are also in `trim`, which is what the analysis reads.
  mpx::SettingsValues values = {"tracks", 2, 30, 2, 0.0, 1.0};
  SubcarrierTrim trim;
  // Why the values may not be those the recording was made with (a manifest that does not list
  // it); empty when there is no doubt.
  std::string warning;
};

// The whole of a small regular file (a Settings file, a manifest). Anything else is refused before
// it is opened: a FIFO would wait for a writer, a device such as /dev/zero never ends. A file above
// `limit_bytes` is refused without being read whole. Throws CheckError naming the file.
std::string read_small_file(const std::filesystem::path& path, std::size_t limit_bytes);

// A Settings file, read by the grammar mpxtone reads it with (formats/settings_text.h): a file
// mpxtone refuses is refused here in the same words, after the file's name. Throws CheckError; a
// file that is not a regular one or is larger than settings_limit_bytes is refused before it is
// read.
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
// Why that line would not be read back by mpxtone as it stands (settings_line_problem).
std::optional<std::string> settings_line_problem(const PlayedSettings& played,
                                                 const SubcarrierTrim& trim);

}  // namespace mpxcheck
