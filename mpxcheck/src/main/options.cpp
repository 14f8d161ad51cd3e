#include "main/options.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/dsp/broadcast.h"
#include "check_error.h"
#include "formats/scanner.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// Numbers are read as mpxtone and mpxset read theirs (formats/scanner.h), so the three
// programs take the same spellings.
int parse_channel(const std::string& text) {
  const auto channel = mpx::whole_integer(text);
  if (!channel || *channel < 1 || *channel > std::numeric_limits<int>::max()) {
    throw CheckError("--channel needs a channel number from 1 up, not '" + printable_utf8(text) +
                     "'");
  }
  return static_cast<int>(*channel);
}

double parse_number(const std::string& option, const std::string& text) {
  const auto value = mpx::whole_real(text);
  if (!value || !std::isfinite(*value)) {
    throw CheckError(option + " needs a number, not '" + printable_utf8(text) + "'");
  }
  return *value;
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
// Scheduled measurements: up to some 30 years of signal, and no less than the shortest signal
// the live monitor can measure (a shorter run could only end in an error blaming the stream).
constexpr NumberRange duration_range = {"a duration", shortest_signal_s, 1e9, "s"};
// Test tones lie within the audio band; 100 kHz leaves room for any sample rate in use.
constexpr NumberRange reference_range = {"a frequency", 0.001, 100000, "Hz"};

// Proof limits: a response tolerance of up to 20 dB, THD+N up to 100 %, crosstalk and S/N as
// separation.
constexpr NumberRange response_tolerance_range = {"a response tolerance", 0, 20, "dB"};
constexpr NumberRange thd_n_range = {"a THD+N limit", 0, 100, "%"};
constexpr NumberRange crosstalk_range = {"a crosstalk", 0, 200, "dB"};
constexpr NumberRange snr_range = {"an S/N", 0, 200, "dB"};
// A coder's pilot injection: 8 to 10 % in use, anything a coder can be set to allowed.
constexpr NumberRange pilot_injection_range = {"a pilot injection", 1, 20, "%"};

// The de-emphasis time constants in use: 50 µs, 75 µs (the Americas), or none.
double parse_deemphasis(const OptionWord& option) {
  const double value = parse_number(option.name, *option.value);
  if (value != 50 && value != 75 && value != 0) {
    throw CheckError(option.name + " needs 50, 75 or 0 (microseconds), not '" +
                     printable_utf8(*option.value) + "'");
  }
  return value;
}

std::string range_text(double value) { return format_text("%g", value); }

double number_in(const OptionWord& option, const NumberRange& range) {
  const double value = parse_number(option.name, *option.value);
  if (value < range.lowest || value > range.highest) {
    throw CheckError(option.name + " needs " + range.what + " from " + range_text(range.lowest) +
                     " to " + range_text(range.highest) + " " + range.unit + ", not '" +
                     printable_utf8(*option.value) + "'");
  }
  return value;
}

std::string file_name(const OptionWord& option) {
  if (option.value->empty()) throw CheckError(option.name + " needs a file name");
  return *option.value;
}

// "Station=Radio One": a row of the page's header, its name before the first '='.
std::pair<std::string, std::string> report_row(const OptionWord& option) {
  const std::string& text = *option.value;
  const auto equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw CheckError(option.name + " needs NAME=VALUE (for example Station=Radio One), not '" +
                     printable_utf8(text) + "'");
  }
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// One row per option: its name, whether it takes a value (--name VALUE or --name=VALUE), and
// what it sets. The value, when taken, is in option.value.
struct OptionSpec {
  const char* name;
  bool takes_value;
  void (*set)(Options& options, const OptionWord& option);
};

constexpr OptionSpec option_table[] = {
    {"--help", false, [](Options& o, const OptionWord&) { o.help = true; }},
    {"-h", false, [](Options& o, const OptionWord&) { o.help = true; }},
    {"--version", false, [](Options& o, const OptionWord&) { o.version = true; }},
    {"-V", false, [](Options& o, const OptionWord&) { o.version = true; }},
    {"--json", false, [](Options& o, const OptionWord&) { o.json = true; }},
    {"--channel", true,
     [](Options& o, const OptionWord& w) { o.channel = parse_channel(*w.value); }},
    {"--start", true,
     [](Options& o, const OptionWord& w) { o.start_s = parse_time(w.name, *w.value); }},
    {"--end", true,
     [](Options& o, const OptionWord& w) { o.end_s = parse_time(w.name, *w.value); }},
    {"--plot", true, [](Options& o, const OptionWord& w) { o.plot_path = file_name(w); }},
    {"--plot-power", true,
     [](Options& o, const OptionWord& w) { o.plot_power_path = file_name(w); }},
    {"--plot-separation", true,
     [](Options& o, const OptionWord& w) { o.separation_plot_path = file_name(w); }},
    {"--settings", true, [](Options& o, const OptionWord& w) { o.settings_path = file_name(w); }},
    {"--manifest", true, [](Options& o, const OptionWord& w) { o.manifest_path = file_name(w); }},
    {"--loopback", true, [](Options& o, const OptionWord& w) { o.loopback_path = file_name(w); }},
    {"--deviation-khz", true,
     [](Options& o, const OptionWord& w) {
       o.deviation_khz = number_in(w, deviation_range);
       o.deviation_given = true;
     }},
    {"--calibrate-pilot", true,
     [](Options& o, const OptionWord& w) {
       o.calibrate_pilot_percent = number_in(w, pilot_injection_range);
     }},
    {"--power-limit", true,
     [](Options& o, const OptionWord& w) { o.power_limit_dbr = number_in(w, power_limit_range); }},
    {"--min-separation", true,
     [](Options& o, const OptionWord& w) {
       o.min_separation_db = number_in(w, min_separation_range);
     }},
    {"--duration", true,
     [](Options& o, const OptionWord& w) { o.duration_s = number_in(w, duration_range); }},
    {"--reference-hz", true,
     [](Options& o, const OptionWord& w) { o.reference_hz = number_in(w, reference_range); }},
    {"--deemphasis", true,
     [](Options& o, const OptionWord& w) { o.deemphasis_us = parse_deemphasis(w); }},
    {"--response-tolerance", true,
     [](Options& o, const OptionWord& w) {
       o.response_tolerance_db = number_in(w, response_tolerance_range);
     }},
    {"--max-thd-n", true,
     [](Options& o, const OptionWord& w) { o.max_thd_n_percent = number_in(w, thd_n_range); }},
    {"--min-crosstalk", true,
     [](Options& o, const OptionWord& w) { o.min_crosstalk_db = number_in(w, crosstalk_range); }},
    {"--min-snr", true,
     [](Options& o, const OptionWord& w) { o.min_snr_db = number_in(w, snr_range); }},
    {"--report", true, [](Options& o, const OptionWord& w) { o.report_path = file_name(w); }},
    {"--report-info", true,
     [](Options& o, const OptionWord& w) { o.report_info.push_back(report_row(w)); }},
};

const OptionSpec* find_option(const std::string& name) {
  for (const OptionSpec& entry : option_table) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Standard input is read alone, and what needs a file (a part of it, plots, the played set) is
// refused with it; --duration is for standard input only.
void check_live_options(const Options& options) {
  const bool stream = std::find(options.input_paths.begin(), options.input_paths.end(),
                                standard_input_name) != options.input_paths.end();
  if (!stream) {
    if (options.duration_s) {
      throw CheckError("--duration is for standard input ('-'); for a file give --end");
    }
    return;
  }
  if (options.input_paths.size() > 1) {
    throw CheckError("standard input ('-') is read alone: give no other input file with it");
  }
  const struct {
    const char* name;
    bool given;
  } file_only[] = {{"--start", options.start_s.has_value()},
                   {"--end", options.end_s.has_value()},
                   {"--plot", options.plot_path.has_value()},
                   {"--plot-power", options.plot_power_path.has_value()},
                   {"--plot-separation", options.separation_plot_path.has_value()},
                   {"--min-separation", options.min_separation_db.has_value()},
                   {"--reference-hz", options.reference_hz.has_value()},
                   {"--settings", options.settings_path.has_value()},
                   {"--manifest", options.manifest_path.has_value()},
                   {"--loopback", options.loopback_path.has_value()},
                   {"--response-tolerance", options.response_tolerance_db.has_value()},
                   {"--max-thd-n", options.max_thd_n_percent.has_value()},
                   {"--min-crosstalk", options.min_crosstalk_db.has_value()},
                   {"--min-snr", options.min_snr_db.has_value()},
                   {"--report", options.report_path.has_value()},
                   {"--report-info", !options.report_info.empty()},
                   {"--calibrate-pilot", options.calibrate_pilot_percent.has_value()}};
  for (const auto& option : file_only) {
    if (option.given) {
      throw CheckError(std::string(option.name) +
                       " needs a file; it cannot be used with standard input ('-')");
    }
  }
}

}  // namespace

Options parse_options(std::span<const std::string> arguments) {
  Options options;
  bool options_ended = false;  // after "--" every word is a file name
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options_ended || word.size() < 2 || word[0] != '-') {
      options.input_paths.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    OptionWord option = split_option(word);
    const OptionSpec* entry = find_option(option.name);
    if (entry == nullptr) throw CheckError("unknown option '" + printable_utf8(word) + "'");
    if (!entry->takes_value && option.value) throw CheckError(option.name + " takes no value");
    if (entry->takes_value && !option.value) {
      if (i + 1 >= arguments.size()) throw CheckError(option.name + " needs a value");
      option.value = arguments[++i];
    }
    entry->set(options, option);
  }
  if (options.help || options.version) return options;
  if (options.input_paths.empty()) throw CheckError("no input file given");
  if (options.start_s && options.end_s && *options.end_s <= *options.start_s) {
    throw CheckError(format_text("--end %.10g s is not after --start %.10g s", *options.end_s,
                                 *options.start_s));
  }
  check_live_options(options);
  if (options.calibrate_pilot_percent && options.deviation_given) {
    throw CheckError(
        "--calibrate-pilot and --deviation-khz both set what full scale stands for; give one");
  }
  if (!options.report_info.empty() && !options.report_path) {
    throw CheckError("--report-info belongs to --report (the page it heads)");
  }
  if (options.settings_path && options.manifest_path) {
    throw CheckError("--settings and --manifest both name the played Settings; give one");
  }
  return options;
}

}  // namespace mpxcheck
