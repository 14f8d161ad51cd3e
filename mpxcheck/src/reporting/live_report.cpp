/*
 * Formats each reported second of a live stream as one line of text or one JSON object, and the
 * closing summary by handing its own extra lines or members to the file report's writers. Every
 * figure is shown in the format, label and key the figure schema gives it, so the text and JSON
 * forms name the same figures. LiveLineContext supplies the deviation scale the pilot level is
 * read against and the optional power limit; LiveSummaryNotes carries the stream's counts into the
 * summary.
 */
#include "reporting/live_report.h"

#include <cmath>
#include <vector>

#include "analysis/dsp/broadcast.h"
#include "reporting/figure_schema.h"
#include "reporting/json_writer.h"
#include "reporting/report.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// The pilot's deviation in percent of 75 kHz (ITU-R BS.450), full scale standing for
// full_deviation_khz.
double injection_percent(double level, const LiveLineContext& context) {
  // With full_deviation_khz equal to maximum_deviation_khz the factor is 100, so a level of 0.09
  // reads 9 %; doubling full_deviation_khz doubles the percent for the same level.
  return level * 100.0 * context.full_deviation_khz / maximum_deviation_khz;
}

// A figure in the format of the second's line.
std::string live_text(Key key, double value) {
  return shown_figure(figure(key).live_format, value);
}

// A power in dBr; digital silence has none (-inf), as in a file's report: n/a.
std::string power_text(Key key, double dbr) {
  // NaN is not finite either, so it also prints n/a rather than a formatted number.
  return std::isfinite(dbr) ? live_text(key, dbr) : std::string("n/a");
}

// The default branch covers end_of_stream and any other value; the text and JSON summaries share
// these words.
std::string end_text(LiveEnd end) {
  switch (end) {
    case LiveEnd::interrupted:
      return "interrupted";
    case LiveEnd::duration_reached:
      return "duration reached";
    default:
      return "end of stream";
  }
}

}  // namespace

// 75.000 s: pilot 19000.00 Hz 9.00 %, peak 71.14 kHz, MPX power +4.65 dBr (last 60 s), highest
// +4.70 dBr (from 3 s), overdeviation 0.000 % (6 samples, longest 0.016 ms)
std::string live_second_text(const LiveSecond& second, const LiveLineContext& context) {
  std::string out = live_text(Key::time_s, second.end_s) + ": ";
  // The pilot frequency alone decides whether the pilot is shown; a frequency without a level
  // shows the injection of a level of 0.
  out += second.pilot_frequency_hz
             ? "pilot " + live_text(Key::pilot_frequency_hz, *second.pilot_frequency_hz) + " " +
                   live_text(Key::pilot_injection_percent,
                             injection_percent(second.pilot_level.value_or(0), context))
             : std::string("pilot none");
  out += ", peak " + live_text(Key::peak_deviation_khz, second.peak_deviation_khz) + ", " +
         std::string(figure(Key::mpx_power_dbr).label) + " " +
         power_text(Key::mpx_power_dbr, second.mpx_power_dbr);
  // Once the power window has grown to the full mpx_power_window_s, the line names that length and
  // when the highest power began; before then it gives the shorter window actually used and leaves
  // out the start time.
  const bool full_window = second.mpx_power_window_s >= mpx_power_window_s;
  const std::string highest = power_text(Key::mpx_power_max_dbr, second.mpx_power_max_dbr);
  out += full_window
             ? format_text(" (last %.0f s), highest ", mpx_power_window_s) + highest + " (from " +
                   live_text(Key::mpx_power_max_start_s, second.mpx_power_max_start_s) + ")"
             : " (whole " + live_text(Key::mpx_power_window_s, second.mpx_power_window_s) +
                   "), highest " + highest;
  out += ", " + std::string(figure(Key::overdeviation_percent_of_time).label) + " " +
         live_text(Key::overdeviation_percent_of_time, second.overdeviation_percent_of_time) +
         " (" +
         live_text(Key::overdeviation_samples, static_cast<double>(second.overdeviation_samples)) +
         " samples, longest " +
         live_text(Key::overdeviation_longest_ms, second.overdeviation_longest_ms) + ")";
  // The limit printed comes from the context, not the second; the second only carries whether it
  // was exceeded.
  if (second.above_power_limit) {
    out += format_text(", above the limit of %+.2f dBr", context.power_limit_dbr.value_or(0));
  }
  return out + "\n";
}

// Unlike the text line, the injection is null when there is no pilot level, and the second's
// length_s is given as well.
std::string live_second_json(const LiveSecond& second, const LiveLineContext& context) {
  const std::optional<double> injection =
      second.pilot_level ? std::optional(injection_percent(*second.pilot_level, context))
                         : std::nullopt;
  std::vector<JsonMember> members = {{"kind", json_string("second")}};
  add_json_figures(members,
                   {{Key::time_s, second.end_s},
                    {Key::length_s, second.length_s},
                    {Key::pilot_frequency_hz, second.pilot_frequency_hz},
                    {Key::pilot_injection_percent, injection},
                    {Key::peak_deviation_khz, second.peak_deviation_khz},
                    {Key::mpx_power_dbr, second.mpx_power_dbr},
                    {Key::mpx_power_window_s, second.mpx_power_window_s},
                    {Key::mpx_power_max_dbr, second.mpx_power_max_dbr},
                    {Key::mpx_power_max_start_s, second.mpx_power_max_start_s},
                    {Key::overdeviation_percent_of_time, second.overdeviation_percent_of_time},
                    {Key::overdeviation_samples, static_cast<double>(second.overdeviation_samples)},
                    {Key::overdeviation_longest_ms, second.overdeviation_longest_ms}});
  // With no power limit set the member is null rather than false, so a reader can tell "not
  // judged" from "within the limit".
  members.push_back(
      {"above_power_limit", context.power_limit_dbr
                                ? std::string(second.above_power_limit ? "true" : "false")
                                : std::string("null")});
  return json_inline_object(members) + "\n";
}

// The stream's own lines are how it ended, how many seconds were printed and how many had no
// pilot, and they are handed to text_report to place in the file report.
std::string live_summary_text(const Analysis& analysis, const LiveSummaryNotes& notes) {
  std::string more =
      "stream: " + end_text(notes.end) +
      format_text(", %llu seconds reported\n", static_cast<unsigned long long>(notes.seconds)) +
      format_text("seconds without a pilot: %llu\n",
                  static_cast<unsigned long long>(notes.seconds_without_pilot));
  if (notes.power_limit_dbr) {
    // A missing power figure counts as not a full window, so the note that it was not held to the
    // limit is added.
    const bool full_window = analysis.mpx_power && !analysis.mpx_power->whole_file;
    more += format_text("seconds above the power limit: %llu (60-s power above %+.2f dBr%s)\n",
                        static_cast<unsigned long long>(notes.seconds_above_power_limit),
                        *notes.power_limit_dbr,
                        full_window ? "" : "; shorter than 60 s, not held to the limit");
  }
  return text_report(analysis, more);
}

// Without a power limit the count above it is null, as in each second's line; the counts go to
// json_number as doubles.
std::string live_summary_json(const Analysis& analysis, const LiveSummaryNotes& notes) {
  const std::vector<JsonMember> more = {
      {"ended_by", json_string(end_text(notes.end))},
      {"seconds_reported", json_number(static_cast<double>(notes.seconds))},
      {"seconds_without_pilot", json_number(static_cast<double>(notes.seconds_without_pilot))},
      {"seconds_above_power_limit",
       notes.power_limit_dbr ? json_number(static_cast<double>(notes.seconds_above_power_limit))
                             : std::string("null")}};
  return json_report_line(analysis, more);
}

}  // namespace mpxcheck
