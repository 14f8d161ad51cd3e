/*
 * Writes the plots and the proof's page that the request names, once the session's outcome is
 * complete, and collects each failure as "path: reason" instead of ending the run. write_plot
 * turns a CheckError from replace_file into such a message, and write_power_plot builds its plot
 * from the first analysis. write_output_files writes the spectrum, power and separation plots and
 * then the page, in that order, so the returned errors come in the same order.
 */
#include "main/output_files.h"

#include <optional>
#include <string_view>

#include "check_error.h"
#include "main/proof_page.h"
#include "platform/utf8_path.h"
#include "reporting/plot_request.h"
#include "reporting/power_plot.h"
#include "reporting/replace_file.h"
#include "reporting/report.h"
#include "reporting/separation_table_report.h"
#include "reporting/spectrum_plot.h"

namespace mpxcheck {

namespace {

// The plot's (or the page's) error, if writing it failed.
std::optional<std::string> write_plot(const std::string& path, const std::string& svg,
                                      std::string_view what = "plot") {
  try {
    replace_file(mpx::path_from_utf8(path), svg, what);
  } catch (const CheckError& error) {
    return path + ": " + error.what();
  }
  return std::nullopt;
}

std::optional<std::string> write_power_plot(const std::string& path, const Analysis& analysis,
                                            std::optional<double> limit_dbr) {
  // A calibration file's analysis has no power series, so the plot is refused by a message rather
  // than by an exception.
  if (!analysis.mpx_power) {
    return path + ": no MPX power to plot: a calibration file carries no multiplex signal";
  }
  PowerPlot plot;
  plot.title = analysis.file_name + ", MPX power (ITU-R BS.412, 60-s windows) and peak deviation";
  plot.power = &*analysis.mpx_power;
  plot.duration_s = analysis.duration_s;
  // A part narrows the time axis to itself: a part from 30 s to 90 s is drawn as 60 s starting at
  // 30 s.
  if (analysis.part) {
    plot.title += ", " + part_text(*analysis.part);
    plot.duration_s = analysis.part->end_s - analysis.part->start_s;
    plot.time_origin_s = analysis.part->start_s;
  }
  plot.full_deviation_khz = analysis.full_deviation_khz;
  plot.limit_dbr = limit_dbr;
  return write_plot(path, render_power_svg(plot));
}

}  // namespace

std::vector<std::string> write_output_files(const SessionRequest& request,
                                            const SessionOutcome& outcome) {
  std::vector<std::string> errors;
  const auto note = [&errors](std::optional<std::string> error) {
    if (error) errors.push_back(*error);
  };
  const std::vector<Analysis>& analyses = outcome.analyses;
  // Each one-file plot is drawn from the first analysis only, so analyses is expected to hold at
  // least one.
  if (request.plot_path) {
    note(write_plot(*request.plot_path, render_spectrum_svg(plot_for(analyses.front()))));
  }
  if (request.plot_power_path) {
    note(write_power_plot(*request.plot_power_path, analyses.front(), request.power_limit_dbr));
  }
  if (request.separation_plot_path) {
    note(write_plot(
        *request.separation_plot_path,
        render_separation_svg(separation_plot_for(outcome.alignment, request.min_separation_db))));
  }
  if (request.report_path) {
    // proof_page_html throws its own CheckError when there is no proof or no reference spectrum,
    // and that is reported the same way as a failed write.
    try {
      note(write_plot(*request.report_path, proof_page_html(request, outcome), "page"));
    } catch (const CheckError& error) {
      note(*request.report_path + ": " + error.what());
    }
  }
  return errors;
}

}  // namespace mpxcheck
