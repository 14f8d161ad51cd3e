#include "reporting/alignment_report.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "formats/settings_text.h"
#include "reporting/figure_schema.h"
#include "reporting/played_report.h"
#include "reporting/proof_report.h"
#include "reporting/report.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

std::string optional_text(std::optional<double> value, const char* format) {
  return value ? shown_figure(format, *value) : "n/a";
}

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Characters a terminal shows for UTF-8 `text`: its code points (continuation bytes 10xxxxxx
// do not count).
std::size_t text_width(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::string place_text(const ToneStretch& tone) {
  return printable_utf8(tone.file) + " at " + format_text("%.3f s", tone.start_s);
}

// "subcarrier phase 1.234 deg": the figure's name and value, as a file's report prints them.
std::string named_text(Key key, const std::optional<double>& value) {
  return std::string(figure(key).label) + " " + optional_text(value, figure(key).file_format);
}

std::string tones_text(const std::vector<ToneStretch>& tones) {
  std::string out;
  for (const ToneStretch& tone : tones) {
    const MultiplexMeasurement& m = tone.measurement;
    out += "tone: " + place_text(tone) + ": " + format_text("%.3f Hz", *m.tone_frequency_hz) + " " +
           driven_name(tone.driven) + ", separation " +
           optional_text(separation_db(tone), "%.1f dB") + ", " +
           named_text(Key::difference_gain_error_percent, m.difference_gain_error_percent) + ", " +
           named_text(Key::subcarrier_phase_deg, m.subcarrier_phase_deg) + played_text(tone) + "\n";
  }
  return out;
}

std::string column_label(const SeparationColumn& column) {
  return printable_utf8(column.file) +
         (column.take_start_s ? format_text(" from %.3f s", *column.take_start_s) : "");
}

std::string separation_table_text(const SeparationTable& table) {
  if (table.rows.empty()) return "";
  const std::size_t columns = table.columns.size();
  // Each direction's column is 16 characters wide, or half its label's width and a margin.
  std::vector<std::size_t> widths(columns, 16);
  std::string labels;
  if (columns > 1) {
    labels = padded("", 14);
    for (std::size_t c = 0; c < columns; ++c) {
      const std::string label = column_label(table.columns[c]);
      widths[c] = std::max<std::size_t>(16, (text_width(label) + 3) / 2);
      labels += std::string(2 * widths[c] - text_width(label), ' ') + label;
    }
    labels += "\n";
  }
  std::string out = "separation against frequency:\n" + labels + padded("frequency", 14);
  for (std::size_t c = 0; c < columns; ++c) {
    out += padded("left to right", widths[c]) + padded("right to left", widths[c]);
  }
  out += "\n";
  for (const SeparationRow& row : table.rows) {
    out += padded(format_text("%.1f Hz", row.frequency_hz), 14);
    for (std::size_t c = 0; c < columns; ++c) {
      out += padded(optional_text(row.left_to_right_db[c], "%.1f dB"), widths[c]) +
             padded(optional_text(row.right_to_left_db[c], "%.1f dB"), widths[c]);
    }
    out += "\n";
  }
  return out;
}

JsonMember separation_table_json(const SeparationTable& table) {
  std::string columns = "[";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const SeparationColumn& column = table.columns[c];
    columns +=
        (c > 0 ? ", " : "") +
        json_inline_object({{"file", column.file.empty() ? "null" : json_string(column.file)},
                            {"take_start_s", json_number(column.take_start_s)}});
  }
  std::string rows = "[";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const SeparationRow& row = table.rows[r];
    const auto values = [](const std::vector<std::optional<double>>& cells) {
      std::string out = "[";
      for (std::size_t c = 0; c < cells.size(); ++c)
        out += (c > 0 ? ", " : "") + json_number(cells[c]);
      return out + "]";
    };
    rows += (r > 0 ? ",\n    " : "\n    ") +
            json_inline_object({{"frequency_hz", json_number(row.frequency_hz)},
                                {"left_to_right_db", values(row.left_to_right_db)},
                                {"right_to_left_db", values(row.right_to_left_db)}});
  }
  rows += table.rows.empty() ? "]" : "\n  ]";
  return {"separation_table", "{\"columns\": " + columns + "],\n  \"rows\": " + rows + "}"};
}

namespace {

// "name: value unit", as a file's report prints a figure on its own line.
std::string figure_line(Key key, const std::optional<double>& value) {
  return std::string(figure(key).label) + ": " + optional_text(value, figure(key).file_format) +
         "\n";
}

// Where the correction's tones are: one, or a left and a right one.
std::string correction_places(const std::vector<ToneStretch>& tones, const Correction& correction) {
  const ToneStretch& tone = tones.at(correction.tone);
  if (!correction.other_tone) return place_text(tone);
  const ToneStretch& other = tones.at(*correction.other_tone);
  const bool left_first = side_of(tone) == Driven::left;
  return "left: " + place_text(left_first ? tone : other) +
         ", right: " + place_text(left_first ? other : tone);
}

// Why the left and right tones cannot both be corrected: what they measured, and the sum signal
// the chain puts on the subcarrier.
std::string disagreement_text(const std::vector<ToneStretch>& tones, const Correction& correction) {
  const ToneStretch& tone = tones.at(correction.tone);
  const ToneStretch& other = tones.at(*correction.other_tone);
  const MultiplexMeasurement& left =
      side_of(tone) == Driven::left ? tone.measurement : other.measurement;
  const MultiplexMeasurement& right =
      side_of(tone) == Driven::left ? other.measurement : tone.measurement;
  const auto both = [&](Key key, const std::optional<double>& l, const std::optional<double>& r) {
    return std::string(figure(key).label) + " " + optional_text(l, figure(key).file_format) +
           " and " + optional_text(r, figure(key).file_format);
  };
  const std::complex<double> leak = correction.sum_leak_percent.value_or(0.0);
  const auto part = [](Key key, double value) {
    return optional_text(value, figure(key).file_format) + " " + std::string(figure(key).label);
  };
  return "the left and right tones disagree (" +
         both(Key::difference_gain_error_percent, left.difference_gain_error_percent,
              right.difference_gain_error_percent) +
         ", " +
         both(Key::subcarrier_phase_deg, left.subcarrier_phase_deg, right.subcarrier_phase_deg) +
         "): the chain puts the sum signal onto the subcarrier, " +
         part(Key::sum_leak_in_phase_percent, leak.real()) + " with the decoder's 38 kHz and " +
         part(Key::sum_leak_quadrature_percent, leak.imag()) +
         "; the part in phase decodes as crosstalk of opposite sign in the two tones, which no "
         "phase and amplitude correction undoes, so the correction lies between them";
}

}  // namespace

std::string correction_text(const std::vector<ToneStretch>& tones,
                            const std::optional<Correction>& correction) {
  if (!correction) return "correction: n/a (no tone in one channel only)\n";
  const ToneStretch& tone = tones.at(correction->tone);
  const SubcarrierTrim& played = correction->played.trim;
  std::string out = "correction at " + format_text("%.3f Hz", *tone.measurement.tone_frequency_hz) +
                    " (" + correction_places(tones, *correction) + ")\n";
  out += "played with: " + mpx::correction_text(played.phase_correction_rad) + " rad, " +
         mpx::correction_text(played.amplitude_correction) + " (" +
         printable_utf8(correction->played.source) + ")\n";
  out +=
      "phase correction: " + mpx::correction_text(correction->trim.phase_correction_rad) + " rad\n";
  out +=
      "amplitude correction: " + mpx::correction_text(correction->trim.amplitude_correction) + "\n";
  if (correction->loopback) {
    out += "loopback (" + printable_utf8(correction->loopback_file) + "): " +
           named_text(Key::subcarrier_phase_deg, correction->loopback->subcarrier_phase_deg) +
           ", " +
           named_text(Key::difference_gain_error_percent,
                      correction->loopback->difference_gain_error_percent) +
           ", taken out of the correction\n";
  }
  if (correction->leak_limits) {
    out += "not correctable: " + printable_utf8(disagreement_text(tones, *correction)) + "\n";
  }
  out += figure_line(Key::best_separation_db, correction->best_separation_db) +
         figure_line(Key::best_separation_left_to_right_db,
                     correction->best_separation_left_to_right_db) +
         figure_line(Key::best_separation_right_to_left_db,
                     correction->best_separation_right_to_left_db);
  if (correction->settings_line_problem) {
    return out + "Settings: none: " + printable_utf8(*correction->settings_line_problem) +
           "; mpxtone would not read such a line, so type the phase and amplitude corrections "
           "above into the Settings file the set is made with\n";
  }
  return out + "Settings: " + printable_utf8(correction->settings_line) + "\n";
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
                  json_figure(Key::difference_gain_error_percent, m.difference_gain_error_percent),
                  json_figure(Key::subcarrier_phase_deg, m.subcarrier_phase_deg),
                  {"difference_turn_deg", json_number(m.difference_turn_deg)}});
  }
  array += tones.empty() ? "]" : "\n  ]";
  std::string object = "null";
  if (correction) {
    const ToneStretch& tone = tones.at(correction->tone);
    const ToneStretch* other =
        correction->other_tone ? &tones.at(*correction->other_tone) : nullptr;
    const std::optional<std::complex<double>>& leak = correction->sum_leak_percent;
    object = json_inline_object(
        {{"reference_hz", json_number(tone.measurement.tone_frequency_hz)},
         {"file", json_string(tone.file)},
         {"start_s", json_number(tone.start_s)},
         {"other_file", other ? json_string(other->file) : std::string("null")},
         {"other_start_s",
          json_number(other ? std::optional<double>(other->start_s) : std::nullopt)},
         {"played_settings", json_string(correction->played.source)},
         {"played_phase_correction_rad", json_number(correction->played.trim.phase_correction_rad)},
         {"played_amplitude_correction", json_number(correction->played.trim.amplitude_correction)},
         {"phase_correction_rad", json_number(correction->trim.phase_correction_rad)},
         {"amplitude_correction", json_number(correction->trim.amplitude_correction)},
         {"settings_line", correction->settings_line_problem
                               ? std::string("null")
                               : json_string(correction->settings_line)},
         {"settings_line_problem", correction->settings_line_problem
                                       ? json_string(*correction->settings_line_problem)
                                       : std::string("null")},
         json_figure(Key::best_separation_db, correction->best_separation_db),
         json_figure(Key::best_separation_left_to_right_db,
                     correction->best_separation_left_to_right_db),
         json_figure(Key::best_separation_right_to_left_db,
                     correction->best_separation_right_to_left_db),
         json_figure(Key::sum_leak_in_phase_percent,
                     leak ? std::optional<double>(leak->real()) : std::nullopt),
         json_figure(Key::sum_leak_quadrature_percent,
                     leak ? std::optional<double>(leak->imag()) : std::nullopt),
         {"not_correctable", correction->leak_limits
                                 ? json_string(disagreement_text(tones, *correction))
                                 : std::string("null")}});
  }
  return {{"tones", array}, {"correction", object}};
}

SeparationPlot separation_plot_for(const AlignmentOutcome& outcome,
                                   std::optional<double> floor_db) {
  SeparationPlot plot;
  plot.title = "stereo separation";
  const SeparationTable& table = outcome.table;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    SeparationSource source;
    if (table.columns.size() > 1) source.label = column_label(table.columns[c]);
    for (const SeparationRow& row : table.rows) {
      if (row.left_to_right_db[c]) {
        source.left_to_right.push_back({row.frequency_hz, *row.left_to_right_db[c]});
      }
      if (row.right_to_left_db[c]) {
        source.right_to_left.push_back({row.frequency_hz, *row.right_to_left_db[c]});
      }
    }
    plot.sources.push_back(std::move(source));
  }
  plot.floor_db = floor_db;
  return plot;
}

std::string full_report(const std::vector<Analysis>& analyses, const AlignmentOutcome& outcome,
                        const Verdict& verdict, bool json, const std::optional<Proof>& proof) {
  std::vector<JsonMember> alignment = alignment_json(outcome.tones, outcome.correction);
  alignment.insert(alignment.begin() + 1, separation_table_json(outcome.table));
  for (JsonMember& member : played_json(outcome)) alignment.push_back(std::move(member));
  if (proof) alignment.push_back(proof_json(*proof));
  // A calibration file holds no tones: its report stays as it was.
  const bool any_multiplex = std::any_of(analyses.begin(), analyses.end(),
                                         [](const Analysis& a) { return a.multiplex.has_value(); });
  const std::string alignment_text =
      any_multiplex
          ? tones_text(outcome.tones) + played_report_text(outcome) +
                separation_table_text(outcome.table) + (proof ? proof_text(*proof) : "") +
                (outcome.correction_withheld
                     ? "correction: n/a (" + printable_utf8(*outcome.correction_withheld) + ")\n"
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

}  // namespace mpxcheck
