// The files of one run: one from --mode, or a set, built in or read from a set file.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mpx {

// One file's signal choices, as the dialogue would take them.
struct SetEntry {
  char mode_letter = 'M';      // M, L, R, A or C
  double level_percent = 0.0;  // tone modes only
  double frequency_hz = 0.0;   // tone modes only; whole hertz, 1 to 95990
  long line = 0;               // in the set file, for messages (0: not from a file)
};

// The stereo separation set: Left and Right at 90 % at 50, 100, 400, 1000, 5000, 10000 and
// 15000 Hz, Mono and Antiphase at 90 % at 1 kHz, and the calibration file.
std::vector<SetEntry> separation_set();

// The proof-of-performance set: the separation set's tone files (not the calibration file, which
// is no multiplex signal and is never played through a chain) and one file of the pilot alone
// (Mono at 0 %: the pilot and the dither), for measuring the chain's noise.
std::vector<SetEntry> proof_set();

// The built-in set of that name, or nothing.
std::optional<std::vector<SetEntry>> builtin_set(std::string_view name);

// Reads a set file: one file a line, MODE [LEVEL FREQUENCY] separated by blanks or tabs (LEVEL
// and FREQUENCY for the tone modes, nothing more for C); '#' starts a comment; blank lines are
// skipped. `shown_name` names the file in messages. Throws UsageError for the first bad line,
// naming it, and for a file without any entry.
std::vector<SetEntry> parse_set_file(std::istream& in, const std::string& shown_name);

// Opens and reads a set file (at most max_set_file_bytes); throws UsageError naming the path.
std::vector<SetEntry> load_set_file(const std::string& path);

// A set file is a short list; the bound keeps a wrong file from being read at length.
inline constexpr std::size_t max_set_file_bytes = 1 << 20;

}  // namespace mpx
