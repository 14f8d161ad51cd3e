// What was played into the chain, file by file: from the set.json manifest a set run leaves
// beside its files, or from the name mpxtone gives a tone file (MPX_L1000Hz090dBd24bit).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mpxcheck {

// One played file.
struct PlayedFile {
  std::string file;  // leaf name
  char mode = 'C';   // 'L', 'R', 'M' (both), 'A' (antiphase) or 'C' (calibration, no tone)
  std::optional<double> frequency_hz;  // of the tone; whole hertz when taken from a name
  double lead_in_s = 0;
  double tone_s = 0;
  double lead_out_s = 0;
  std::optional<std::int64_t> written_unix_s;  // when the file was written (UTC), if recorded
  // A tone mode at level 0: the pilot alone (a proof set's file for measuring noise), no tone;
  // in the audio set, its silence file (the coder's pilot alone), which has no frequency.
  bool pilot_only = false;
  // An audio file's sine peak in dBFS of the file (the audio set's); empty for a multiplex file.
  std::optional<double> level_dbfs;
  std::string sha256;  // of the whole file, as the manifest records it; empty when it does not
};

// Whether the file plays a tone (not the calibration file, not the pilot alone).
inline bool has_tone(const PlayedFile& file) { return file.mode != 'C' && !file.pilot_only; }

struct PlayedSet {
  std::string source;  // the manifest's path, or "file name"
  std::string name;    // the set's name, as the manifest records it; empty when it does not
  std::vector<PlayedFile> files;
  // The latest time any of its files was written, else the manifest file's modification time.
  std::optional<std::int64_t> written_unix_s;
};

// The files a set.json lists, in playing order. Throws CheckError naming the file, the entry
// and the key when it cannot be read.
PlayedSet read_played_set(const std::filesystem::path& path);

// The tone file an mpxtone name stands for: "MPX_" then the mode letter, the frequency as
// "1000Hz" or "15k000Hz" (whole hertz), the level and "dBd24bit" (level 0: the pilot alone).
// Empty for any other name.
std::optional<PlayedFile> played_file_from_name(const std::string& leaf_name);

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970-01-01 UTC; empty when it is not such a time.
std::optional<std::int64_t> unix_seconds_from_utc_text(const std::string& text);

// Seconds since 1970-01-01 UTC as "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_text(std::int64_t unix_s);

// A file's last modification time in seconds since 1970-01-01 UTC; empty when it cannot be read.
std::optional<std::int64_t> modification_unix_s(const std::filesystem::path& path);

}  // namespace mpxcheck
