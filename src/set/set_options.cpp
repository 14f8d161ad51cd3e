/*
 * Turns mpxset's arguments into a SetOptions value, checking every value as it is read.
 * parse_set_options walks the arguments and looks each long or short option up in option_table. It
 * passes the option's value to apply, which validates it through the checked_* helpers and stores
 * it, so an option given twice keeps its last value. After the loop, check_combination refuses
 * choices that cannot make a run, unless help or version was asked for. Each refusal is a
 * UsageError whose message starts with the option's name.
 */
#include "set/set_options.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

#include "core/console.h"
#include "core/constants.h"
#include "formats/manifest_format.h"
#include "formats/scanner.h"
#include "run/dialogue.h"
#include "set/audio_set.h"

#ifndef MPXTONE_VERSION
// Used by version_text when the build does not define the version.
#define MPXTONE_VERSION "unknown"
#endif

namespace mpx {
namespace {

enum class OptionId {
  Mode,
  Level,
  Frequency,
  Set,
  Rate,
  Output,
  OutputDir,
  LeadIn,
  Tone,
  LeadOut,
  Phase,
  Amplitude,
  Settings,
  Quiet,
  Help,
  Version,
};

// One option: the id apply switches on, the long name without its dashes, the short letter, and
// whether the option consumes a value.
struct OptionSpec {
  OptionId id;
  const char* long_name;
  char short_name;  // 0 when there is none
  bool takes_value;
};

// Searched front to back by find_long and find_short, and the first match wins. The order of
// entries therefore does not matter as long as the long names and the letters are all distinct.
constexpr OptionSpec option_table[] = {
    {OptionId::Mode, "mode", 'm', true},           {OptionId::Level, "level", 'l', true},
    {OptionId::Frequency, "frequency", 'f', true}, {OptionId::Set, "set", 's', true},
    {OptionId::Output, "output", 'o', true},       {OptionId::OutputDir, "output-dir", 'd', true},
    {OptionId::LeadIn, "lead-in", 0, true},        {OptionId::Tone, "tone", 't', true},
    {OptionId::LeadOut, "lead-out", 0, true},      {OptionId::Phase, "phase", 0, true},
    {OptionId::Amplitude, "amplitude", 0, true},   {OptionId::Settings, "settings", 0, true},
    {OptionId::Quiet, "quiet", 'q', false},        {OptionId::Help, "help", 'h', false},
    {OptionId::Version, "version", 'V', false},    {OptionId::Rate, "rate", 0, true},
};

// Messages name an option by its long form, even when the short letter was typed.
std::string option_name(const OptionSpec& entry) { return std::string("--") + entry.long_name; }

// Never returns, so a check can end with it as the only statement of an if.
[[noreturn]] void refuse(std::string_view name, const std::string& reason) {
  throw UsageError(std::string(name) + ": " + reason);
}

// Text from the command line, quoted and cut to a length that fits one line of a message.
std::string quoted(std::string_view text) {
  std::string out = message_excerpt(text);
  out.insert(out.begin(), '\'');
  out.push_back('\'');
  return out;
}

// Accepts whole seconds from 0 up to the largest int32. For example, "-1" is refused as negative
// and "3000000000" as not fitting 32 bits.
std::int32_t checked_duration(std::string_view name, std::string_view text) {
  const auto seconds = whole_integer(text);
  if (!seconds) refuse(name, quoted(text) + " is not a whole number of seconds");
  if (*seconds < 0) refuse(name, message_excerpt(text) + " seconds: a duration cannot be negative");
  if (*seconds > std::numeric_limits<std::int32_t>::max()) {
    refuse(name, message_excerpt(text) + " seconds does not fit 32 bits");
  }
  return static_cast<std::int32_t>(*seconds);
}

// The range tests come before the cast, so a negative or oversized number is refused rather than
// wrapped around into an accepted rate.
std::uint32_t checked_rate(std::string_view name, std::string_view text) {
  const auto hz = whole_integer(text);
  if (!hz || *hz < 0 || *hz > std::numeric_limits<std::uint32_t>::max() ||
      !is_audio_rate(static_cast<std::uint32_t>(*hz))) {
    refuse(name, quoted(text) + " is not one of 44100, 48000, 96000, 192000 (frames per second)");
  }
  return static_cast<std::uint32_t>(*hz);
}

// Any finite real is accepted, with no range limit, for the subcarrier phase and amplitude
// corrections.
double checked_correction(std::string_view name, std::string_view text) {
  const auto value = whole_real(text);
  if (!value) refuse(name, quoted(text) + " is not a number");
  if (!std::isfinite(*value)) refuse(name, message_excerpt(text) + " is not a finite number");
  return *value;
}

// Stores one option's value, which is empty for options that take none. Help and Version act only
// while the action is still Run, so whichever of them comes first wins.
void apply(SetOptions& options, const OptionSpec& entry, std::string_view value) {
  const std::string name = option_name(entry);
  SettingsOverrides& fields = options.overrides;
  switch (entry.id) {
    case OptionId::Mode:
      options.mode_letter = checked_mode(name, value);
      break;
    case OptionId::Level:
      options.level_percent = checked_level(name, value);
      break;
    case OptionId::Frequency:
      options.frequency_hz = checked_frequency(name, value);
      break;
    case OptionId::Set:
      if (value.empty()) refuse(name, "the set name is empty");
      options.set = std::string(value);
      break;
    case OptionId::Rate:
      options.sample_rate_hz = checked_rate(name, value);
      break;
    case OptionId::Output:
      // Only "-" is accepted. Any other value is refused and points the user to --output-dir.
      if (value != "-") {
        refuse(name, quoted(value) +
                         " is not '-' (standard output); files go to the output directory "
                         "(--output-dir)");
      }
      options.to_standard_output = true;
      break;
    case OptionId::OutputDir:
      if (value.empty()) refuse(name, "the folder name is empty");
      fields.output_directory = std::string(value);
      break;
    case OptionId::LeadIn:
      fields.lead_in_seconds = checked_duration(name, value);
      break;
    case OptionId::Tone:
      fields.tone_seconds = checked_duration(name, value);
      break;
    case OptionId::LeadOut:
      fields.lead_out_seconds = checked_duration(name, value);
      break;
    case OptionId::Phase:
      fields.subcarrier_phase_correction = checked_correction(name, value);
      break;
    case OptionId::Amplitude:
      fields.subcarrier_amplitude_correction = checked_correction(name, value);
      break;
    case OptionId::Settings:
      if (value.empty()) refuse(name, "the file name is empty");
      options.settings_path = std::string(value);
      break;
    case OptionId::Quiet:
      options.quiet = true;
      break;
    case OptionId::Help:
      if (options.action == SetAction::Run) options.action = SetAction::Help;
      break;
    case OptionId::Version:
      if (options.action == SetAction::Run) options.action = SetAction::Version;
      break;
  }
}

const OptionSpec* find_long(std::string_view name) {
  for (const auto& entry : option_table) {
    if (name == entry.long_name) return &entry;
  }
  return nullptr;
}

// Entries with no short letter are skipped, so they can never match.
const OptionSpec* find_short(char letter) {
  for (const auto& entry : option_table) {
    if (entry.short_name != 0 && letter == entry.short_name) return &entry;
  }
  return nullptr;
}

// What a run needs that the options alone can tell.
void check_combination(const SetOptions& options) {
  if (options.action != SetAction::Run) return;
  if (options.set && options.mode_letter) {
    refuse("--set", "cannot be combined with --mode (a set gives each file's mode)");
  }
  if (!options.set && !options.mode_letter) {
    throw UsageError("give --mode for one file or --set for a set (see --help)");
  }
  constexpr const char* rate_belongs =
      "only the audio set (--set proof-audio) takes a rate; the multiplex files are 192000 Hz";
  if (options.set) {
    const bool audio = *options.set == proof_audio_set_name;
    // Only the proof-audio set takes --rate. Any other set refuses it, and so does the single-file
    // path below.
    if (options.sample_rate_hz && !audio) refuse("--rate", rate_belongs);
    // For the audio set a given level must be above 0, so 0 and negative levels are refused.
    if (audio && options.level_percent && !(*options.level_percent > 0.0)) {
      refuse("--level", format_text("%g percent: the audio set's level is in dBFS and needs a "
                                    "level above 0 (its silence file is in the set)",
                                    *options.level_percent));
    }
    if (options.frequency_hz) {
      refuse("--frequency", "belongs to --mode (a set gives each frequency)");
    }
    if (options.to_standard_output) {
      refuse("--output", "standard output takes one file, not a set");
    }
    // With a set, --level is allowed and no frequency is wanted, so the single-file checks below
    // do not apply.
    return;
  }
  if (options.sample_rate_hz) refuse("--rate", rate_belongs);
  const char mode = *options.mode_letter;
  // The calibration mode takes neither level nor frequency; every other mode needs both of them.
  if (mode == 'C') {
    if (options.level_percent) refuse("--level", "the calibration file (mode C) takes no level");
    if (options.frequency_hz) {
      refuse("--frequency", "the calibration file (mode C) takes no frequency");
    }
    return;
  }
  if (!options.level_percent) {
    refuse("--level", std::string("mode ") + mode + " needs a level in percent");
  }
  if (!options.frequency_hz) {
    refuse("--frequency", std::string("mode ") + mode + " needs a frequency in hertz");
  }
}

}  // namespace

// A single missing field means the Settings file is still needed for that field.
bool gives_every_field(const SettingsOverrides& overrides) {
  return overrides.output_directory && overrides.lead_in_seconds && overrides.tone_seconds &&
         overrides.lead_out_seconds && overrides.subcarrier_phase_correction &&
         overrides.subcarrier_amplitude_correction;
}

// The checks run in this order: not a number; an infinity that came from digits; any other
// non-finite value, which non_finite_text names; then the magnitude limit. Negative levels within
// the limit are accepted, because the limit is tested on fabs.
double checked_level(std::string_view name, std::string_view text) {
  const auto percent = whole_real(text);
  if (!percent) refuse(name, quoted(text) + " is not a number");
  // Digits too many for a double read as infinity: a number out of range, shown as given.
  if (std::isinf(*percent) && text.find_first_of("0123456789") != std::string_view::npos) {
    refuse(name, format_text("%s percent is out of range (at most %g either way)",
                             message_excerpt(text).c_str(), max_level_percent));
  }
  if (!std::isfinite(*percent)) {
    refuse(name, non_finite_text(*percent) + " is not a finite number of percent");
  }
  // Shown as typed: %g would round 1000000000.1 to the limit itself.
  if (std::fabs(*percent) > max_level_percent) {
    refuse(name, format_text("%s percent is out of range (at most %g either way)",
                             message_excerpt(text).c_str(), max_level_percent));
  }
  return *percent;
}

double checked_frequency(std::string_view name, std::string_view text) {
  const auto hz = whole_real(text);
  // Both bounds are inclusive. With the limits of 1 and 95990 given in the usage text, 95990
  // passes this test and 95990.5 fails it.
  if (!hz || std::isnan(*hz)) refuse(name, quoted(text) + " is not a number");
  if (!(*hz >= min_tone_frequency_hz && *hz <= max_tone_frequency_hz)) {
    refuse(name, message_excerpt(text) + format_text(" Hz is outside %g to %g Hz",
                                                     min_tone_frequency_hz, max_tone_frequency_hz));
  }
  // The kernel holds whole cycles of whole-hertz tones; the dialogue cuts a fraction off, here it
  // is refused rather than changed behind a script's back.
  if (limit_tone_frequency(*hz) != *hz) {
    refuse(name, message_excerpt(text) + " Hz is not a whole number of hertz");
  }
  return *hz;
}

char checked_mode(std::string_view name, std::string_view text) {
  // Only a one-character text is looked up, so "LL" is refused without a lookup. The accepted
  // letter is returned upper-cased.
  const auto mode = text.size() == 1 ? mode_from_letter(text.front()) : std::nullopt;
  if (!mode) {
    refuse(name, quoted(text) +
                     " is not one of M (Mono), L (Left), R (Right), A (Antiphase) or C (Check)");
  }
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
}

SetOptions parse_set_options(const std::vector<std::string_view>& arguments) {
  SetOptions options;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // "--" ends the options: mpxset takes no other arguments, so any word after it is refused
    // as one, even when it starts with '-'.
    if (argument == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    // A lone "-" and any word not starting with '-' are refused, since mpxset takes no operands.
    if (options_ended || argument.size() < 2 || argument.front() != '-') {
      throw UsageError("unexpected argument " + quoted(argument) + " (see --help)");
    }
    if (argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      // The name ends at the first '=', so the value may itself contain '='. For example,
      // "--output-dir=a=b" gives the folder "a=b".
      const auto equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      const OptionSpec* entry = find_long(name);
      if (entry == nullptr)
        throw UsageError("unknown option " + quoted(argument) + " (see --help)");
      if (!entry->takes_value) {
        // A flag given "=" is refused, even when nothing follows, as in "--quiet=".
        if (equals != std::string_view::npos) refuse(option_name(*entry), "takes no value");
        apply(options, *entry, {});
      } else if (equals != std::string_view::npos) {
        // An empty value after '=' is still passed on, and options such as --set then refuse it.
        apply(options, *entry, body.substr(equals + 1));
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken as the value even when it starts with '-'. For example,
        // "--level -5" reads -5.
        apply(options, *entry, arguments[++i]);
      } else {
        refuse(option_name(*entry), "needs a value");
      }
      continue;
    }
    // One or more short options; the first that takes a value takes the rest of the argument,
    // or the next argument.
    for (std::size_t j = 1; j < argument.size(); ++j) {
      const OptionSpec* entry = find_short(argument[j]);
      if (entry == nullptr) {
        throw UsageError("unknown option " + quoted(std::string("-") + argument[j]) +
                         " (see --help)");
      }
      if (!entry->takes_value) {
        apply(options, *entry, {});
      } else if (j + 1 < argument.size()) {
        apply(options, *entry, argument.substr(j + 1));
        // The rest of the argument was the value, so no more letters are read from it.
        break;
      } else if (i + 1 < arguments.size()) {
        // A letter at the end of the cluster that takes a value consumes the next argument, which
        // then ends this inner loop.
        apply(options, *entry, arguments[++i]);
      } else {
        refuse(option_name(*entry), "needs a value");
      }
    }
  }
  check_combination(options);
  return options;
}

std::string usage_text() {
  return "Usage: mpxset -m M|L|R|A -l PERCENT -f HZ [OPTION]...   one tone file\n"
         "       mpxset -m C [OPTION]...                        the calibration file\n"
         "       mpxset -s separation|proof|FILE [OPTION]...    a set, listed in set.json\n"
         "Writes mpxtone's multiplex test files byte for byte, without questions.\n"
         "  -m, --mode LETTER      M Mono, L Left, R Right, A Antiphase, C calibration\n"
         "  -l, --level PERCENT    % of full modulation, a set's every tone; clips >101.1\n"
         "  -f, --frequency HZ     tone frequency, whole hertz, 1 to 95990\n"
         "  -s, --set NAME|FILE    'separation' or 'proof' (17 files each), or a file of\n"
         "                         lines MODE [LEVEL FREQUENCY], '#' starts a comment, or\n"
         "                         'proof-audio': audio for a coder's L/R inputs, -18 dBFS\n"
         "      --rate HZ          proof-audio's: 44100, 48000 (default), 96000, 192000\n"
         "  -o, --output -         the WAV to standard output, messages to standard error\n"
         "Settings fields (the Settings file is read only for those not given):\n"
         "  -d, --output-dir DIR   folder for the files (made when missing)\n"
         "      --lead-in SECONDS  silence before the tone\n"
         "  -t, --tone SECONDS     length of the tone\n"
         "      --lead-out SECONDS silence after it\n"
         "      --phase RADIANS    added to the 38 kHz subcarrier\n"
         "      --amplitude FACTOR on the 38 kHz subcarrier\n"
         "      --settings FILE    Settings file to read (default: the one beside mpxset)\n"
         "  -q, --quiet            errors and warnings only (else one line per file too)\n"
         "  -h, --help, -V, --version; -- ends the options\n"
         "Example: mpxset -m L -l 90 -f 1000   (writes tracks/MPX_L1000Hz090dBd24bit.wav)\n"
         "Exit status 0: written (warnings on stderr); 1: error, one line on stderr.\n";
}

// The version macro is a string literal appended after "mpxset ", with a newline after it.
std::string version_text() { return std::string("mpxset ") + MPXTONE_VERSION + "\n"; }

}  // namespace mpx
