#include "reporting/alignment_report.h"

#include <algorithm>
#include <cmath>

#include "reporting/played_report.h"
#include "reporting/report.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace {

std::string optional_text(std::optional<double> value, const char* format) {
  return value ? format_text(format, *value) : "n/a";
}

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A correction to six decimals, as the Settings line gives it: never "-0.000000".
std::string six_decimals(double value) {
  return format_text("%.6f", std::abs(value) < 5e-7 ? 0.0 : value);
}

}  // namespace

std::string place_text(const ToneStretch& tone) {
  return shown_text(tone.file) + " at " + format_text("%.3f s", tone.start_s);
}

std::string tones_text(const std::vector<ToneStretch>& tones) {
  std::string out;
  for (const ToneStretch& tone : tones) {
    const MultiplexMeasurement& m = tone.measurement;
    out += "tone: " + place_text(tone) + ": " + format_text("%.3f Hz", *m.tone_frequency_hz) + " " +
           driven_name(tone.driven) + ", separation " +
           optional_text(separation_db(tone), "%.1f dB") + ", difference gain error " +
           optional_text(m.difference_gain_error_percent, "%+.3f %%") + ", subcarrier phase " +
           optional_text(m.subcarrier_phase_deg, "%.3f deg") + played_text(tone) + "\n";
  }
  return out;
}

std::string separation_table_text(const std::vector<SeparationRow>& rows) {
  if (rows.empty()) return "";
  std::string out = "separation against frequency:\n";
  out += padded("frequency", 14) + padded("left to right", 16) + padded("right to left", 16) + "\n";
  for (const SeparationRow& row : rows) {
    out += padded(format_text("%.1f Hz", row.frequency_hz), 14) +
           padded(optional_text(row.left_to_right_db, "%.1f dB"), 16) +
           padded(optional_text(row.right_to_left_db, "%.1f dB"), 16) + "\n";
  }
  return out;
}

std::string correction_text(const std::vector<ToneStretch>& tones,
                            const std::optional<Correction>& correction) {
  if (!correction) return "correction: n/a (no tone in one channel only)\n";
  const ToneStretch& tone = tones.at(correction->tone);
  const SubcarrierTrim& played = correction->played.trim;
  std::string out = "correction at " + format_text("%.3f Hz", *tone.measurement.tone_frequency_hz) +
                    " (" + place_text(tone) + ")\n";
  out += "played with: " + six_decimals(played.phase_correction_rad) + " rad, " +
         six_decimals(played.amplitude_correction) + " (" + shown_text(correction->played.source) +
         ")\n";
  out += "phase correction: " + six_decimals(correction->trim.phase_correction_rad) + " rad\n";
  out += "amplitude correction: " + six_decimals(correction->trim.amplitude_correction) + "\n";
  if (correction->loopback) {
    out += "loopback (" + shown_text(correction->loopback_file) + "): subcarrier phase " +
           format_text("%.3f deg", correction->loopback->subcarrier_phase_deg) +
           ", difference gain error " +
           format_text("%+.3f %%", correction->loopback->difference_gain_error_percent) +
           ", taken out of the correction\n";
  }
  out += "best separation: " + optional_text(correction->best_separation_db, "%.1f dB") + "\n";
  return out + "Settings: " + shown_text(correction->settings_line) + "\n";
}

std::vector<JsonMember> alignment_json(const std::vector<ToneStretch>& tones,
                                       const std::optional<Correction>& correction) {
  std::string array = "[";
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const ToneStretch& tone = tones[i];
    const MultiplexMeasurement& m = tone.measurement;
    array += (i > 0 ? ",\n    " : "\n    ") +
             json_inline_object(
                 {{"file", json_string(tone.file)},
                  {"start_s", json_number(tone.start_s)},
                  {"frequency_hz", json_number(m.tone_frequency_hz)},
                  {"driven", json_string(driven_name(tone.driven))},
                  {"separation_db", json_number(separation_db(tone))},
                  {"difference_gain_error_percent", json_number(m.difference_gain_error_percent)},
                  {"subcarrier_phase_deg", json_number(m.subcarrier_phase_deg)},
                  {"difference_turn_deg", json_number(m.difference_turn_deg)}});
  }
  array += tones.empty() ? "]" : "\n  ]";
  std::string object = "null";
  if (correction) {
    const ToneStretch& tone = tones.at(correction->tone);
    object = json_inline_object(
        {{"reference_hz", json_number(tone.measurement.tone_frequency_hz)},
         {"file", json_string(tone.file)},
         {"start_s", json_number(tone.start_s)},
         {"played_settings", json_string(correction->played.source)},
         {"played_phase_correction_rad", json_number(correction->played.trim.phase_correction_rad)},
         {"played_amplitude_correction", json_number(correction->played.trim.amplitude_correction)},
         {"phase_correction_rad", json_number(correction->trim.phase_correction_rad)},
         {"amplitude_correction", json_number(correction->trim.amplitude_correction)},
         {"settings_line", json_string(correction->settings_line)},
         {"best_separation_db", json_number(correction->best_separation_db)}});
  }
  return {{"tones", array}, {"correction", object}};
}

SeparationPlot separation_plot_for(const AlignmentOutcome& outcome,
                                   std::optional<double> floor_db) {
  SeparationPlot plot;
  plot.title = "stereo separation";
  for (const SeparationRow& row : outcome.table) {
    if (row.left_to_right_db) {
      plot.left_to_right.push_back({row.frequency_hz, *row.left_to_right_db});
    }
    if (row.right_to_left_db) {
      plot.right_to_left.push_back({row.frequency_hz, *row.right_to_left_db});
    }
  }
  plot.floor_db = floor_db;
  return plot;
}

std::string full_report(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome,
                        const Verdict& verdict, bool json) {
  std::vector<JsonMember> alignment = alignment_json(outcome.tones, outcome.correction);
  for (JsonMember& member : played_json(outcome)) alignment.push_back(std::move(member));
  // A calibration file holds no tones: its report stays as it was.
  const bool any_multiplex = std::any_of(analyses.begin(), analyses.end(),
                                         [](const Analysis& a) { return a.multiplex.has_value(); });
  const std::string alignment_text =
      any_multiplex
          ? tones_text(outcome.tones) + played_report_text(outcome) +
                separation_table_text(outcome.table) +
                (outcome.correction_withheld
                     ? "correction: n/a (" + shown_text(*outcome.correction_withheld) + ")\n"
                     : correction_text(outcome.tones, outcome.correction))
          : "";
  if (analyses.size() == 1) {
    Analysis only = analyses.front();
    only.verdict = verdict;
    return json ? json_report(only, alignment)
                : text_report(only, clock_pilot_text(only, outcome) + alignment_text);
  }
  if (json) {
    std::string files = "[";
    for (std::size_t i = 0; i < analyses.size(); ++i) {
      files += (i > 0 ? ", " : "") + json_report(analyses[i]);
    }
    std::vector<JsonMember> members = {{"files", files + "]"}};
    members.insert(members.end(), alignment.begin(), alignment.end());
    members.push_back({"verdict", json_string(verdict.pass() ? "pass" : "fail")});
    members.push_back({"failures", json_string_array(verdict.failures)});
    return json_object(members);
  }
  std::string text;
  for (const Analysis& analysis : analyses) {
    text += text_report(analysis, clock_pilot_text(analysis, outcome)) + "\n";
  }
  return text + alignment_text + "all files: " + verdict_text(verdict);
}
