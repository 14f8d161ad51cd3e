/*
 * Builds the people's report and the JSON report from one Figures value, which each entry point
 * gets by calling figures_of. The text path writes header_lines, then either calibration_text or
 * multiplex_text depending on analysis.calibration, then the caller's `more`, and finally the
 * verdict line. Each figure line is added through Lines, which looks up a label and format per
 * Key. The JSON path collects members in a fixed order: the file and part, the schema figures
 * marked for the file, the pilot calibration, the power series, `more`, and the verdict.
 * json_report and json_report_line differ only in how that member list is laid out.
 */
#include "reporting/report.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/dsp/broadcast.h"
#include "reporting/figures.h"
#include "reporting/json_writer.h"
#include "reporting/utf8_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// dBFS readings stop here instead of running to minus infinity.
constexpr double lowest_dbfs = -200.0;

std::string line(const std::string& name, const std::string& value) {
  return name + ": " + value + "\n";
}

// "9.000 %, -20.92 dBFS" from a level in percent of full scale.
std::string level_text(Key key, double percent) {
  // The percent is turned into a fraction before log10. For example, 9 % gives 20·log10(0.09) =
  // -20.92 dBFS. At 0 % the 1e-300 guard gives -6000, which is then clamped to -200.
  const double dbfs = std::max(lowest_dbfs, 20.0 * std::log10(std::max(percent / 100.0, 1e-300)));
  return format_text(figure(key).file_format, percent) + format_text(", %.2f dBFS", dbfs);
}

// A figure alone, in the format of the file's report.
std::string figure_text(Key key, double value) {
  return shown_figure(figure(key).file_format, value);
}

// One report line per figure, read from the same Figures the JSON is written from; a figure's
// line is named and formatted as the schema says.
struct Lines {
  // A reference to the caller's Figures, so a Lines value must not outlive the Figures it reads.
  const Figures& figures;
  std::string text;

  // A missing figure reads as 0 here. Lines that combine several figures use this and print zeros
  // where add(Key) would print "n/a".
  double operator[](Key key) const { return figures[key].value_or(0.0); }
  void add(std::string_view name, const std::string& value) {
    text += line(std::string(name), value);
  }
  // Level figures get both percent and dBFS through level_text, other figures get only their own
  // format, and an absent figure prints "n/a" under its label.
  void add(Key key) {
    const std::optional<double> value = figures[key];
    if (figure(key).level) {
      add(figure(key).label, value ? level_text(key, *value) : "n/a");
    } else {
      add(figure(key).label, value ? figure_text(key, *value) : "n/a");
    }
  }
};

// Adds an "s" to "channel" for any count other than 1. The part line appears only when --start or
// --end set analysis.part.
std::string header_lines(const Analysis& a) {
  return line("file", printable_utf8(a.file_name)) +
         line("format", a.container + ", " + a.sample_format + ", " +
                            format_text("%.0f Hz", a.sample_rate_hz) + ", " +
                            std::to_string(a.channel_count) + " channel" +
                            (a.channel_count == 1 ? "" : "s") + ", " +
                            format_text("%.3f s", a.duration_s)) +
         (a.part ? line("part", part_text(*a.part) + " of the file (--start, --end)") : "");
}

// Failures are joined by "; ", so two failures a and b give "verdict: fail (a; b)".
std::string verdict_line(const Verdict& verdict) {
  if (verdict.pass()) return line("verdict", "pass");
  std::string reasons;
  for (const std::string& failure : verdict.failures) {
    reasons += (reasons.empty() ? "" : "; ") + printable_utf8(failure);
  }
  return line("verdict", "fail (" + reasons + ")");
}

// Start and end go through operator[], so an absent bound prints as 0.
void analysed_line(Lines& out) {
  out.add(figure(Key::analysed_start_s).label,
          figure_text(Key::analysed_start_s, out[Key::analysed_start_s]) + " to " +
              figure_text(Key::analysed_end_s, out[Key::analysed_end_s]));
}

// Whether the recorder clipped, for how much of the time and how many samples.
void clipping_line(Lines& out) {
  // The "none" case covers any reading that is not above zero, including an absent figure read as
  // 0.
  const double clipped = out[Key::clipped_percent_of_time];
  out.add(figure(Key::clipped_percent_of_time).label,
          clipped > 0
              ? "the recording clipped: " + figure_text(Key::clipped_percent_of_time, clipped) +
                    " of the time at full scale (" +
                    figure_text(Key::clipped_samples, out[Key::clipped_samples]) +
                    " samples held at the format's largest or smallest code)"
              : std::string("none"));
}

// Full scale set from the pilot (--calibrate-pilot): what it stands for, and the scale every
// level took from it against 75 kHz.
std::string pilot_calibration_text(const Analysis& analysis) {
  // Dereferences calibrated_pilot_percent, so it may only be called when that value is set, as the
  // check at the caller does. The multiplier is full_deviation_khz divided by
  // maximum_deviation_khz; with a full scale of 80 kHz against 75 it prints x1.066667.
  return format_text(
      "full scale = %.3f kHz of deviation, set so that the pilot reads %.3f %% of 75 kHz "
      "(levels x%.6f against full scale = 75 kHz); the pilot's injection is not judged",
      analysis.full_deviation_khz, *analysis.calibrated_pilot_percent,
      analysis.full_deviation_khz / maximum_deviation_khz);
}

// `analysis.part`: --start or --end named the part measured, which then stands for the whole file.
std::string multiplex_text(const Figures& figures, const Analysis& analysis) {
  const bool part = analysis.part.has_value();
  Lines out{figures, ""};
  out.add(Key::composite_channel);
  analysed_line(out);
  // Whether a pilot frequency was found decides between the full pilot block and the single "none
  // found" line.
  if (figures[Key::pilot_frequency_hz]) {
    out.add(Key::pilot_frequency_hz);
    out.add(Key::pilot_level_percent);
    // The kHz figure is percent × maximum_deviation_khz / 100. For example, 9 % of 75 kHz gives
    // 6.75 kHz.
    const double injection = out[Key::pilot_injection_percent];
    out.add(figure(Key::pilot_injection_percent).label,
            figure_text(Key::pilot_injection_percent, injection) +
                format_text(" of %.0f kHz (%.2f kHz)", maximum_deviation_khz,
                            injection * maximum_deviation_khz / 100.0));
    if (analysis.calibrated_pilot_percent) out.add("calibration", pilot_calibration_text(analysis));
  } else {
    out.add("pilot", "none found (no 19 kHz pilot: power and deviation measured, nothing decoded)");
  }
  if (figures[Key::tone_frequency_hz]) {
    // The frequency is formatted once and put in front of both the left and the right level lines.
    const std::string frequency = figure_text(Key::tone_frequency_hz, out[Key::tone_frequency_hz]);
    out.add(Key::tone_frequency_hz);
    for (const Key side : {Key::left_level_percent, Key::right_level_percent}) {
      out.add(figure(side).label, frequency + ", " + level_text(side, out[side]));
    }
    out.add(Key::sum_level_percent);
    out.add(Key::difference_level_percent);
  } else if (analysis.multiplex && analysis.multiplex->no_steady_tone) {
    out.add("tone", "none (no steady tone: programme or noise; tone figures left empty)");
  } else {
    out.add("tone", "none found");
  }
  for (const Key key : {Key::separation_left_to_right_db, Key::separation_right_to_left_db,
                        Key::subcarrier_phase_deg, Key::difference_gain_error_percent}) {
    out.add(key);
  }
  // When the figure is absent, the 38 kHz residual still gets a labelled line with "n/a".
  if (figures[Key::residual_38k_percent]) {
    out.add(Key::residual_38k_percent);
  } else {
    out.add(figure(Key::residual_38k_percent).label, "n/a");
  }
  out.add(Key::composite_peak_percent);
  // A window shorter than mpx_power_window_s means the whole file or part was shorter than the
  // window. A 12 s file therefore reads "(whole file, 12.000 s: shorter than …)" instead of naming
  // a loudest stretch.
  const double window_s = out[Key::mpx_power_window_s];
  const std::optional<double> power_dbr = figures[Key::mpx_power_max_dbr];
  out.add(figure(Key::mpx_power_max_dbr).label,
          (power_dbr ? figure_text(Key::mpx_power_max_dbr, *power_dbr)
                     : "n/a (beyond what can be computed)") +
              (window_s < mpx_power_window_s
                   ? format_text(" (whole %s, %.3f s: shorter than %.0f s)", part ? "part" : "file",
                                 window_s, mpx_power_window_s)
                   : format_text(" (loudest %.0f s, from %.0f s)", window_s,
                                 out[Key::mpx_power_max_start_s])));
  // Clipped samples cap the measured peak, so the deviation line gains "or more" whenever any
  // clipping was found.
  const double clipped = out[Key::clipped_percent_of_time];
  // Deviation in kHz and in percent of 75 kHz, the maximum of ITU-R BS.450.
  const std::string full_scale = format_text(" of %.0f kHz (full scale = %.2f kHz)",
                                             maximum_deviation_khz, analysis.full_deviation_khz);
  // The full-scale note is appended even when the peak could not be computed.
  out.add(figure(Key::peak_deviation_khz).label,
          figures[Key::peak_deviation_khz]
              ? figure_text(Key::peak_deviation_khz, out[Key::peak_deviation_khz]) + ", " +
                    figure_text(Key::peak_deviation_percent, out[Key::peak_deviation_percent]) +
                    full_scale + (clipped > 0 ? " or more: the recording clipped" : "")
              : "n/a (beyond what can be computed)" + full_scale);
  out.add(figure(Key::overdeviation_percent_of_time).label,
          figure_text(Key::overdeviation_percent_of_time, out[Key::overdeviation_percent_of_time]) +
              format_text(" of the time above %.2f kHz", maximum_deviation_khz));
  // Sample count and the longest run in ms share one line, under the overdeviation_samples label.
  out.add(figure(Key::overdeviation_samples).label,
          figure_text(Key::overdeviation_samples, out[Key::overdeviation_samples]) +
              ", the longest run " +
              figure_text(Key::overdeviation_longest_ms, out[Key::overdeviation_longest_ms]));
  clipping_line(out);
  return out.text;
}

// The first line names both channels (38 kHz and 19 kHz), formatted as whole numbers, under the
// pilot_channel label.
std::string calibration_text(const Figures& figures) {
  Lines out{figures, ""};
  out.add(figure(Key::pilot_channel).label,
          format_text("38 kHz in channel %.0f, 19 kHz in channel %.0f",
                      out[Key::subcarrier_channel], out[Key::pilot_channel]));
  analysed_line(out);
  for (const Key key :
       {Key::pilot_frequency_hz, Key::pilot_level_percent, Key::subcarrier_frequency_hz,
        Key::subcarrier_level_percent, Key::subcarrier_phase_deg, Key::pilot_channel_peak_percent,
        Key::subcarrier_channel_peak_percent}) {
    out.add(key);
  }
  clipping_line(out);
  return out.text;
}

}  // namespace

// `more` is inserted between the figure lines and the verdict, so it must already end in line
// ends.
std::string text_report(const Analysis& analysis, const std::string& more) {
  const Figures figures = figures_of(analysis);
  std::string out = header_lines(analysis);
  out += analysis.calibration ? calibration_text(figures) : multiplex_text(figures, analysis);
  return out + more + verdict_line(analysis.verdict);
}

std::string part_text(const TimePart& part) {
  return format_text("%.3f s to %.3f s", part.start_s, part.end_s);
}

std::string verdict_text(const Verdict& verdict) { return verdict_line(verdict); }

namespace {

// Member order is fixed and scripts read it: file, kind, part, schema figures in schema order,
// pilot_calibration, mpx_power_series_dbr, then `more`, verdict and failures.
std::vector<JsonMember> json_members(const Analysis& analysis,
                                     const std::vector<JsonMember>& more) {
  const Figures figures = figures_of(analysis);
  std::vector<JsonMember> members = {
      {"file", json_string(analysis.file_name)},
      {"kind", json_string(analysis.calibration ? "calibration" : "multiplex")},
      // The part measured: the whole file unless --start or --end named one.
      {"part_start_s", json_number(analysis.part ? analysis.part->start_s : 0.0)},
      {"part_end_s", json_number(analysis.part ? analysis.part->end_s : analysis.duration_s)}};
  for (const FigureDefinition& definition : figure_schema()) {
    // json is a bit set; only definitions carrying in_file_json are written, each keyed by its
    // json_key, in schema order.
    if (definition.json & in_file_json) {
      members.push_back({std::string(definition.json_key),
                         json_figure_value(definition, figures[definition.key])});
    }
  }
  // A live stream's series is not kept (its per-second lines carry it): null.
  const bool series = analysis.mpx_power && !analysis.mpx_power->series_dbr.empty();
  // Null unless the pilot set full scale. Otherwise it is an inline object holding the pilot
  // injection and the resulting full deviation.
  members.push_back(
      {"pilot_calibration",
       analysis.calibrated_pilot_percent
           ? json_inline_object(
                 {{"pilot_injection_percent", json_number(*analysis.calibrated_pilot_percent)},
                  {"full_deviation_khz", json_number(analysis.full_deviation_khz)}})
           : "null"});
  members.push_back({"mpx_power_series_dbr",
                     series ? json_number_array(analysis.mpx_power->series_dbr) : "null"});
  // Caller members go after every analysis member and just before the verdict, matching where
  // `more` lands in the text report.
  members.insert(members.end(), more.begin(), more.end());
  members.push_back({"verdict", json_string(analysis.verdict.pass() ? "pass" : "fail")});
  members.push_back({"failures", json_string_array(analysis.verdict.failures)});
  return members;
}

}  // namespace

// Laid out by json_object, whereas json_report_line puts the same members on one line.
std::string json_report(const Analysis& analysis, const std::vector<JsonMember>& more) {
  return json_object(json_members(analysis, more));
}

std::string json_report_line(const Analysis& analysis, const std::vector<JsonMember>& more) {
  // The trailing line end lets successive calls be appended as JSON Lines.
  return json_inline_object(json_members(analysis, more)) + "\n";
}

}  // namespace mpxcheck
