#include "reporting/live_report.h"

#include <cmath>
#include <vector>

#include "analysis/dsp/broadcast.h"
#include "reporting/json_writer.h"
#include "reporting/report.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// The pilot's deviation in percent of 75 kHz (ITU-R BS.450), full scale standing for
// full_deviation_khz.
double injection_percent(double level, const LiveLineContext& context) {
  return level * 100.0 * context.full_deviation_khz / maximum_deviation_khz;
}

// A power in dBr; digital silence has none (-inf), as in a file's report: n/a.
std::string power_text(double dbr) {
  return std::isfinite(dbr) ? format_text("%+.2f dBr", dbr) : std::string("n/a");
}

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
// +4.70 dBr (from 3 s), overdeviation 0.000 %
std::string live_second_text(const LiveSecond& second, const LiveLineContext& context) {
  std::string out = format_text("%.3f s: ", second.end_s);
  out += second.pilot_frequency_hz
             ? format_text("pilot %.2f Hz %.2f %%", *second.pilot_frequency_hz,
                           injection_percent(second.pilot_level.value_or(0), context))
             : std::string("pilot none");
  out += format_text(", peak %.2f kHz, MPX power ", second.peak_deviation_khz) +
         power_text(second.mpx_power_dbr);
  const bool full_window = second.mpx_power_window_s >= mpx_power_window_s;
  out += full_window ? format_text(" (last %.0f s), highest ", mpx_power_window_s) +
                           power_text(second.mpx_power_max_dbr) +
                           format_text(" (from %.0f s)", second.mpx_power_max_start_s)
                     : format_text(" (whole %.3f s), highest ", second.mpx_power_window_s) +
                           power_text(second.mpx_power_max_dbr);
  out += format_text(", overdeviation %.3f %%", second.overdeviation_percent_of_time);
  if (second.above_power_limit) {
    out += format_text(", above the limit of %+.2f dBr", context.power_limit_dbr.value_or(0));
  }
  return out + "\n";
}

std::string live_second_json(const LiveSecond& second, const LiveLineContext& context) {
  const std::optional<double> injection =
      second.pilot_level ? std::optional(injection_percent(*second.pilot_level, context))
                         : std::nullopt;
  const std::vector<JsonMember> members = {
      {"kind", json_string("second")},
      {"time_s", json_number(second.end_s)},
      {"length_s", json_number(second.length_s)},
      {"pilot_frequency_hz", json_number(second.pilot_frequency_hz)},
      {"pilot_injection_percent", json_number(injection)},
      {"peak_deviation_khz", json_number(second.peak_deviation_khz)},
      {"mpx_power_dbr", json_number(second.mpx_power_dbr)},
      {"mpx_power_window_s", json_number(second.mpx_power_window_s)},
      {"mpx_power_max_dbr", json_number(second.mpx_power_max_dbr)},
      {"mpx_power_max_start_s", json_number(second.mpx_power_max_start_s)},
      {"overdeviation_percent_of_time", json_number(second.overdeviation_percent_of_time)},
      {"above_power_limit", context.power_limit_dbr
                                ? std::string(second.above_power_limit ? "true" : "false")
                                : std::string("null")}};
  return json_inline_object(members) + "\n";
}

std::string live_summary_text(const Analysis& analysis, const LiveSummaryNotes& notes) {
  std::string more =
      "stream: " + end_text(notes.end) +
      format_text(", %llu seconds reported\n", static_cast<unsigned long long>(notes.seconds));
  if (notes.power_limit_dbr) {
    more += format_text("seconds above the power limit: %llu (60-s power above %+.2f dBr)\n",
                        static_cast<unsigned long long>(notes.seconds_above_power_limit),
                        *notes.power_limit_dbr);
  }
  return text_report(analysis, more);
}

std::string live_summary_json(const Analysis& analysis, const LiveSummaryNotes& notes) {
  const std::vector<JsonMember> more = {
      {"ended_by", json_string(end_text(notes.end))},
      {"seconds_reported", json_number(static_cast<double>(notes.seconds))},
      {"seconds_above_power_limit",
       notes.power_limit_dbr ? json_number(static_cast<double>(notes.seconds_above_power_limit))
                             : std::string("null")}};
  return json_report_line(analysis, more);
}

}  // namespace mpxcheck
