/*
 * Turns one Analysis into a plain-text report or one JSON object. The text has the file and format
 * lines, then the multiplex or calibration figures as "name: value" lines, then the verdict.
 * Levels are given as a fraction of digital full scale, shown as a percentage and in dBFS. An
 * optional figure reads "n/a" in text and stays absent in JSON. Each kind's JSON also lists most
 * of the other kind's keys as null, so both kinds share most of their keys.
 */
#include "report.h"

#include <cmath>
#include <optional>

#include "json_writer.h"
#include "text_format.h"

namespace {

// dBFS readings stop here instead of running to minus infinity.
constexpr double lowest_dbfs = -200.0;

// A level of 1.0 (digital full scale) gives 100 %.
double to_percent(double level) { return level * 100.0; }

// Keeps an absent figure absent, so json_number receives no value rather than a number.
std::optional<double> to_percent(std::optional<double> level) {
  if (!level) return std::nullopt;
  return *level * 100.0;
}

// The inner floor of 1e-300 keeps log10 finite for a level of 0 or below. Such a level gives
// 20·log10(1e-300) = -6000, which the outer max raises to -200 dBFS. A level of 0.5 gives about
// -6.02 dBFS.
double to_dbfs(double level) {
  return std::max(lowest_dbfs, 20.0 * std::log10(std::max(level, 1e-300)));
}

// For example, 0.1 gives "10.000 %, -20.00 dBFS".
std::string level_text(double level) {
  return format_text("%.3f %%", to_percent(level)) + ", " +
         format_text("%.2f dBFS", to_dbfs(level));
}

// A sample index turned into time: sample 48000 at 192000 Hz gives "0.250 s".
std::string seconds_at(std::size_t sample, double rate_hz) {
  return format_text("%.3f s", static_cast<double>(sample) / rate_hz);
}

std::string line(const std::string& name, const std::string& value) {
  return name + ": " + value + "\n";
}

// `format` is a printf-style pattern, applied only when the value is present.
std::string optional_line(const std::string& name, std::optional<double> value,
                          const char* format) {
  return line(name, value ? format_text(format, *value) : "n/a");
}

// The channel count takes "s" unless it is exactly 1, for example "format: WAV, 24-bit integer,
// 192000 Hz, 2 channels, 10.000 s".
std::string header_lines(const Analysis& a) {
  return line("file", a.file_name) +
         line("format", a.container + ", " + a.sample_format + ", " +
                            format_text("%.0f Hz", a.sample_rate_hz) + ", " +
                            std::to_string(a.channel_count) + " channel" +
                            (a.channel_count == 1 ? "" : "s") + ", " +
                            format_text("%.3f s", a.duration_s));
}

// Failures are joined with "; ", so two failures give "verdict: fail (first; second)".
std::string verdict_line(const Verdict& verdict) {
  if (verdict.pass()) return line("verdict", "pass");
  std::string reasons;
  for (const std::string& failure : verdict.failures) {
    reasons += (reasons.empty() ? "" : "; ") + failure;
  }
  return line("verdict", "fail (" + reasons + ")");
}

std::string multiplex_text(const Analysis& a, const MultiplexMeasurement& m) {
  // Channels are stored 0-based but shown 1-based.
  std::string out = line("composite channel", std::to_string(m.channel + 1));
  out += line("analysed", seconds_at(m.analysed.begin, a.sample_rate_hz) + " to " +
                              seconds_at(m.analysed.end, a.sample_rate_hz));
  out += line("pilot frequency", format_text("%.3f Hz", m.pilot_frequency_hz));
  out += line("pilot level", level_text(m.pilot_level));
  // The left, right, sum and difference levels are dereferenced only here, so they must be set
  // whenever a tone frequency is.
  if (m.tone_frequency_hz) {
    const std::string frequency = format_text("%.3f Hz", *m.tone_frequency_hz);
    out += line("tone frequency", frequency);
    out += line("left", frequency + ", " + level_text(*m.left_level));
    out += line("right", frequency + ", " + level_text(*m.right_level));
    out += line("sum level", level_text(*m.sum_level));
    out += line("difference level", level_text(*m.difference_level));
  } else {
    out += line("tone", "none found");
  }
  out += optional_line("separation left to right", m.separation_left_to_right_db, "%.1f dB");
  out += optional_line("separation right to left", m.separation_right_to_left_db, "%.1f dB");
  out += optional_line("subcarrier phase", m.subcarrier_phase_deg, "%.3f deg");
  out += optional_line("difference gain error", m.difference_gain_error_percent, "%+.3f %%");
  out += line("residual 38 kHz carrier", level_text(m.residual_38k_level));
  out += line("composite peak", level_text(m.composite_peak));
  return out;
}

std::string calibration_text(const Analysis& a, const CalibrationMeasurement& m) {
  std::string out =
      line("calibration file", "38 kHz in channel " + std::to_string(m.subcarrier_channel + 1) +
                                   ", 19 kHz in channel " + std::to_string(m.pilot_channel + 1));
  out += line("analysed", seconds_at(m.analysed.begin, a.sample_rate_hz) + " to " +
                              seconds_at(m.analysed.end, a.sample_rate_hz));
  out += line("pilot frequency", format_text("%.3f Hz", m.pilot_frequency_hz));
  out += line("pilot level", level_text(m.pilot_level));
  out += line("subcarrier frequency", format_text("%.3f Hz", m.subcarrier_frequency_hz));
  out += line("subcarrier level", level_text(m.subcarrier_level));
  out += line("subcarrier phase", format_text("%.3f deg", m.subcarrier_phase_deg));
  out += line("19 kHz channel peak", level_text(m.pilot_channel_peak));
  out += line("38 kHz channel peak", level_text(m.subcarrier_channel_peak));
  return out;
}

// Keys that only the calibration kind fills are written as the literal JSON null.
std::vector<JsonMember> multiplex_json(const MultiplexMeasurement& m) {
  return {
      {"kind", json_string("multiplex")},
      {"composite_channel", json_number(static_cast<double>(m.channel + 1))},
      {"pilot_frequency_hz", json_number(m.pilot_frequency_hz)},
      {"pilot_level_percent", json_number(to_percent(m.pilot_level))},
      {"tone_frequency_hz", json_number(m.tone_frequency_hz)},
      {"left_level_percent", json_number(to_percent(m.left_level))},
      {"right_level_percent", json_number(to_percent(m.right_level))},
      {"sum_level_percent", json_number(to_percent(m.sum_level))},
      {"difference_level_percent", json_number(to_percent(m.difference_level))},
      {"separation_left_to_right_db", json_number(m.separation_left_to_right_db)},
      {"separation_right_to_left_db", json_number(m.separation_right_to_left_db)},
      {"subcarrier_phase_deg", json_number(m.subcarrier_phase_deg)},
      {"difference_gain_error_percent", json_number(m.difference_gain_error_percent)},
      {"residual_38k_percent", json_number(to_percent(m.residual_38k_level))},
      {"composite_peak_percent", json_number(to_percent(m.composite_peak))},
      {"subcarrier_frequency_hz", "null"},
      {"subcarrier_level_percent", "null"},
  };
}

// Keys that only the multiplex kind fills are written as null. The two channel peaks have no
// counterpart in the multiplex JSON.
std::vector<JsonMember> calibration_json(const CalibrationMeasurement& m) {
  return {
      {"kind", json_string("calibration")},
      {"pilot_channel", json_number(static_cast<double>(m.pilot_channel + 1))},
      {"subcarrier_channel", json_number(static_cast<double>(m.subcarrier_channel + 1))},
      {"pilot_frequency_hz", json_number(m.pilot_frequency_hz)},
      {"pilot_level_percent", json_number(to_percent(m.pilot_level))},
      {"tone_frequency_hz", "null"},
      {"left_level_percent", "null"},
      {"right_level_percent", "null"},
      {"sum_level_percent", "null"},
      {"difference_level_percent", "null"},
      {"separation_left_to_right_db", "null"},
      {"separation_right_to_left_db", "null"},
      {"subcarrier_phase_deg", json_number(m.subcarrier_phase_deg)},
      {"difference_gain_error_percent", "null"},
      {"residual_38k_percent", "null"},
      {"composite_peak_percent", "null"},
      {"subcarrier_frequency_hz", json_number(m.subcarrier_frequency_hz)},
      {"subcarrier_level_percent", json_number(to_percent(m.subcarrier_level))},
      {"pilot_channel_peak_percent", json_number(to_percent(m.pilot_channel_peak))},
      {"subcarrier_channel_peak_percent", json_number(to_percent(m.subcarrier_channel_peak))},
  };
}

}  // namespace

// Prints each kind of figures the analysis holds, then the verdict line last.
std::string text_report(const Analysis& analysis) {
  std::string out = header_lines(analysis);
  if (analysis.multiplex) out += multiplex_text(analysis, *analysis.multiplex);
  if (analysis.calibration) out += calibration_text(analysis, *analysis.calibration);
  return out + verdict_line(analysis.verdict);
}

std::string json_report(const Analysis& analysis) {
  // The member order is file, then the figures, then verdict and failures.
  std::vector<JsonMember> members = {{"file", json_string(analysis.file_name)}};
  // Takes the multiplex figures when present and otherwise dereferences the calibration ones, so
  // the analysis must hold one of the two.
  const std::vector<JsonMember> figures = analysis.multiplex
                                              ? multiplex_json(*analysis.multiplex)
                                              : calibration_json(*analysis.calibration);
  members.insert(members.end(), figures.begin(), figures.end());
  members.push_back({"verdict", json_string(analysis.verdict.pass() ? "pass" : "fail")});
  members.push_back({"failures", json_string_array(analysis.verdict.failures)});
  return json_object(members);
}
