/*
 * Formats the alignment's tone stretches for the report. tones_text writes one line per stretch;
 * tones_json writes one inline object per stretch inside an array. The small helpers build the
 * place, optional figure and named figure texts shared with other report code. In text, a figure
 * without a value reads "n/a".
 */
#include "reporting/tone_report.h"

#include "reporting/played_report.h"
#include "reporting/report.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

std::string optional_text(std::optional<double> value, const char* format) {
  return value ? shown_figure(format, *value) : "n/a";
}

std::string place_text(const ToneStretch& tone) {
  // The file name is cleaned of control characters before it reaches a terminal; the start is
  // given to the millisecond.
  return printable_utf8(tone.file) + " at " + format_text("%.3f s", tone.start_s);
}

std::string named_text(Key key, const std::optional<double>& value) {
  return std::string(figure(key).label) + " " + optional_text(value, figure(key).file_format);
}

std::string tones_text(const std::vector<ToneStretch>& tones) {
  std::string out;
  for (const ToneStretch& tone : tones) {
    const MultiplexMeasurement& m = tone.measurement;
    // tone_frequency_hz is dereferenced unchecked, so every stretch passed in must carry a
    // measured frequency.
    out += "tone: " + place_text(tone) + ": " + format_text("%.3f Hz", *m.tone_frequency_hz) + " " +
           driven_name(tone.driven) + ", separation " +
           optional_text(separation_db(tone), "%.1f dB") + ", " +
           named_text(Key::difference_gain_error_percent, m.difference_gain_error_percent) + ", " +
           named_text(Key::subcarrier_phase_deg, m.subcarrier_phase_deg) + played_text(tone) + "\n";
  }
  return out;
}

std::string tones_json(const std::vector<ToneStretch>& tones) {
  std::string array = "[";
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const ToneStretch& tone = tones[i];
    const MultiplexMeasurement& m = tone.measurement;
    // The first object opens on a new line and each later one follows a comma, indented four
    // spaces inside the array.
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
  // An empty list gives "[]"; otherwise the closing bracket goes on its own line, indented two
  // spaces.
  array += tones.empty() ? "]" : "\n  ]";
  return array;
}

}  // namespace mpxcheck
