// Feeds arbitrary command lines (words split at NUL bytes) to both option parsers, mpxcheck's and
// mpxset's. Whatever the words, a refusal is one line that names the option or word it refused
// (or says what the whole command lacks, or that standard input is read alone), and what is
// accepted stays within the documented ranges: every number finite and inside its option's limits,
// every file name given.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check_error.h"
#include "core/constants.h"
#include "fuzz_checks.h"
#include "main/options.h"
#include "reporting/utf8_text.h"
#include "set/set_options.h"

namespace mpxcheck {
namespace {

using fuzz::require;

bool within(std::optional<double> value, double lowest, double highest) {
  return !value || (std::isfinite(*value) && *value >= lowest && *value <= highest);
}

// The message names one of the option words, whole or up to its '=' (control characters shown
// as U+FFFD), or the command as a whole.
bool names_a_word(const std::string& message, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word.size() < 2 || word[0] != '-') continue;
    const std::string name = word.substr(0, word.find('='));
    if (fuzz::contains(message, printable_utf8(word)) ||
        fuzz::contains(message, printable_utf8(name))) {
      return true;
    }
  }
  return message == "no input file given" ||
         fuzz::starts_with(message, "--settings and --manifest both name") ||
         fuzz::starts_with(message, "standard input ('-') is read alone");
}

void check_mpxcheck(const std::vector<std::string>& words) {
  Options options;
  try {
    options = parse_options(words);
  } catch (const CheckError& error) {
    const std::string message = error.what();
    require(!message.empty() && message == printable_utf8(message));
    require(names_a_word(message, words));
    return;
  }
  require(options.help || options.version || !options.input_paths.empty());
  require(!options.channel || *options.channel >= 1);
  require(within(options.deviation_khz, 1, 1000));
  require(within(options.power_limit_dbr, -100, 100));
  require(within(options.min_separation_db, 0, 200));
  require(within(options.reference_hz, 0.001, 100000));
  require(within(options.duration_s, 0.001, 1e9));
  for (const auto* path :
       {&options.plot_path, &options.plot_power_path, &options.separation_plot_path,
        &options.settings_path, &options.manifest_path}) {
    require(!*path || !(*path)->empty());
  }
  // --help and --version print and end before the command is checked as a whole.
  require(options.help || options.version || !(options.settings_path && options.manifest_path));
}

void check_mpxset(const std::vector<std::string>& words) {
  const std::vector<std::string_view> views(words.begin(), words.end());
  mpx::SetOptions options;
  try {
    options = mpx::parse_set_options(views);
  } catch (const mpx::UsageError& error) {
    const std::string message = error.what();
    require(!message.empty() && message.find('\n') == std::string::npos);
    return;
  }
  if (options.mode_letter) {
    require(std::string("MLRAC").find(*options.mode_letter) != std::string::npos);
  }
  require(within(options.level_percent, -mpx::max_level_percent, mpx::max_level_percent));
  if (options.frequency_hz) {
    require(*options.frequency_hz == std::trunc(*options.frequency_hz));
    require(within(options.frequency_hz, mpx::min_tone_frequency_hz, mpx::max_tone_frequency_hz));
  }
  const mpx::SettingsOverrides& o = options.overrides;
  require(!o.subcarrier_phase_correction || std::isfinite(*o.subcarrier_phase_correction));
  require(!o.subcarrier_amplitude_correction || std::isfinite(*o.subcarrier_amplitude_correction));
  for (const auto* seconds : {&o.lead_in_seconds, &o.tone_seconds, &o.lead_out_seconds}) {
    require(!*seconds || **seconds >= 0);
  }
}

}  // namespace

}  // namespace mpxcheck

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mpxcheck;
  std::vector<std::string> words =
      fuzz::split_at_nul(std::string_view(reinterpret_cast<const char*>(data), size));
  if (words.size() == 1 && words[0].empty()) words.clear();
  check_mpxcheck(words);
  check_mpxset(words);
  return 0;
}
