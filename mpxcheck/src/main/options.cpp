#include "main/options.h"

#include <charconv>
#include <cmath>

#include "check_error.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

int parse_channel(const std::string& text) {
  int channel = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, channel);
  if (result.ec != std::errc{} || result.ptr != end || channel < 1) {
    throw CheckError("--channel needs a channel number from 1 up, not '" + shown_text(text) + "'");
  }
  return channel;
}

double parse_number(const std::string& option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc{} || result.ptr != end || !std::isfinite(value)) {
    throw CheckError(option + " needs a number, not '" + shown_text(text) + "'");
  }
  return value;
}

// Seconds from the start of a file: a finite number from 0 up.
double parse_time(const std::string& option, const std::string& text) {
  const double seconds = parse_number(option, text);
  if (seconds < 0) {
    throw CheckError(option + " needs a time from 0 s up (seconds from the start), not '" + text +
                     "'");
  }
  return seconds;
}

// Splits "--name=value" into name and value; a plain "--name" gives no value.
struct OptionWord {
  std::string name;
  std::optional<std::string> value;
};

OptionWord split_option(const std::string& word) {
  const auto equals = word.find('=');
  if (equals == std::string::npos) return {word, std::nullopt};
  return {word.substr(0, equals), word.substr(equals + 1)};
}

// The values a numeric option accepts, inclusive, and what they are. Every figure derived from
// them stays finite and short: a deviation of 1e300 kHz would put the MPX power at -inf dBr.
struct NumberRange {
  const char* what;  // "a deviation"
  double lowest = 0;
  double highest = 0;
  const char* unit;  // "kHz"
};

// Full scale as 1 to 1000 kHz of deviation: FM broadcasting uses 75 kHz (50 kHz in some places).
constexpr NumberRange deviation_range = {"a deviation", 1, 1000, "kHz"};
// MPX power limits are a few dBr around 0 (ITU-R BS.412: 0 dBr).
constexpr NumberRange power_limit_range = {"an MPX power limit", -100, 100, "dBr"};
// No separation is reported above separation_ceiling_db (200 dB).
constexpr NumberRange min_separation_range = {"a separation", 0, 200, "dB"};
// Test tones lie within the audio band; 100 kHz leaves room for any sample rate in use.
constexpr NumberRange reference_range = {"a frequency", 0.001, 100000, "Hz"};

std::string range_text(double value) { return format_text("%g", value); }

double number_in(const OptionWord& option, const NumberRange& range) {
  const double value = parse_number(option.name, *option.value);
  if (value < range.lowest || value > range.highest) {
    throw CheckError(option.name + " needs " + range.what + " from " + range_text(range.lowest) +
                     " to " + range_text(range.highest) + " " + range.unit + ", not '" +
                     shown_text(*option.value) + "'");
  }
  return value;
}

bool takes_value(const std::string& name) {
  for (const char* option : {"--channel", "--start", "--end", "--plot", "--deviation-khz",
                             "--power-limit", "--plot-power", "--plot-separation",
                             "--min-separation", "--reference-hz", "--settings", "--manifest",
                             "--loopback"}) {
    if (name == option) return true;
  }
  return false;
}

std::string file_name(const OptionWord& option) {
  if (option.value->empty()) throw CheckError(option.name + " needs a file name");
  return *option.value;
}

}  // namespace

Options parse_options(std::span<const std::string> arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "-h" || word == "--help") {
      options.help = true;
      continue;
    }
    if (word == "-V" || word == "--version") {
      options.version = true;
      continue;
    }
    if (word.size() > 1 && word[0] == '-') {
      OptionWord option = split_option(word);
      if (takes_value(option.name) && !option.value) {
        if (i + 1 >= arguments.size()) throw CheckError(option.name + " needs a value");
        option.value = arguments[++i];
      }
      if (option.name == "--channel") {
        options.channel = parse_channel(*option.value);
      } else if (option.name == "--plot") {
        options.plot_path = file_name(option);
      } else if (option.name == "--plot-power") {
        options.plot_power_path = file_name(option);
      } else if (option.name == "--plot-separation") {
        options.separation_plot_path = file_name(option);
      } else if (option.name == "--settings") {
        options.settings_path = file_name(option);
      } else if (option.name == "--manifest") {
        options.manifest_path = file_name(option);
      } else if (option.name == "--loopback") {
        options.loopback_path = file_name(option);
      } else if (option.name == "--min-separation") {
        options.min_separation_db = number_in(option, min_separation_range);
      } else if (option.name == "--reference-hz") {
        options.reference_hz = number_in(option, reference_range);
      } else if (option.name == "--deviation-khz") {
        options.deviation_khz = number_in(option, deviation_range);
      } else if (option.name == "--start") {
        options.start_s = parse_time(option.name, *option.value);
      } else if (option.name == "--end") {
        options.end_s = parse_time(option.name, *option.value);
      } else if (option.name == "--power-limit") {
        options.power_limit_dbr = number_in(option, power_limit_range);
      } else if (option.name == "--json" && !option.value) {
        options.json = true;
      } else {
        throw CheckError("unknown option '" + shown_text(word) + "'");
      }
      continue;
    }
    options.input_paths.push_back(word);
  }
  if (options.help || options.version) return options;
  if (options.input_paths.empty()) throw CheckError("no input file given");
  if (options.start_s && options.end_s && *options.end_s <= *options.start_s) {
    throw CheckError(format_text("--end %.10g s is not after --start %.10g s", *options.end_s,
                                 *options.start_s));
  }
  if (options.settings_path && options.manifest_path) {
    throw CheckError("--settings and --manifest both name the played Settings; give one");
  }
  return options;
}

}  // namespace mpxcheck
