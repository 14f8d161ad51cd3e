/*
 * Renders the power plot as one SVG string with two panels sharing a time axis: MPX power in dBr
 * above and the peak deviation of each second in kHz below. render_power_svg first derives each
 * panel's value range from the data and its reference line. It then emits the title, both panels'
 * axes, the shared time label, each data polyline and a dashed, labelled reference line per panel.
 * Panel turns seconds and values into pixels through ChartScale. The fixed pixel constants stack
 * the two panels inside a 960 by 640 canvas.
 */
#include "reporting/power_plot.h"

#include <algorithm>
#include <cmath>

#include "reporting/chart_kit.h"
#include "reporting/svg_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

constexpr double width_px = 960;
constexpr double height_px = 640;
constexpr double left_px = 80;
constexpr double right_px = 930;
constexpr double power_top_px = 60;
constexpr double power_bottom_px = 320;
constexpr double deviation_top_px = 370;
constexpr double deviation_bottom_px = 590;
constexpr int grid_lines = 8;  // about this many grid steps per axis

// One panel: its frame in pixels and the value range it shows.
struct Panel {
  double top_px = 0;
  double bottom_px = 0;
  double x_max = 1;
  double y_low = 0;
  double y_high = 1;

  double x(double seconds) const {
    return ChartScale{0, x_max, left_px, right_px, false}.px(seconds);
  }
  double y(double value) const {
    // bottom_px is passed before top_px, so y_low lands on the panel's lower edge and larger
    // values sit higher.
    return ChartScale{y_low, y_high, bottom_px, top_px, true}.px(value);
  }
};

std::string text(double x, double y, const std::string& anchor, const std::string& content,
                 const std::string& fill = "#333", int size_px = 12) {
  return svg_label(x, y, anchor, content, svg_font(size_px, fill)) + "\n";
}

// The panel's axes; time is named once below both.
std::string frame(const Panel& p, const std::string& y_label, const std::string& y_unit) {
  ChartAxes axes;
  axes.box = {left_px, right_px, p.top_px, p.bottom_px};
  axes.y_title = y_label + " (" + y_unit + ")";
  axes.font_on_each_label = true;
  // Time ticks start at 0 and step by a grid step chosen for about eight intervals; the 1e-9 slack
  // keeps the last tick when the repeated additions fall just short of x_max.
  const double x_step = nice_grid_step(p.x_max, grid_lines);
  for (double s = 0; s <= p.x_max + 1e-9; s += x_step) {
    axes.x_ticks.push_back({p.x(s), format_text("%g", s), ""});
  }
  const double y_step = nice_grid_step(p.y_high - p.y_low, grid_lines);
  // Ticks start at the first multiple of the step at or above y_low: from -7 to 5 with a step of 2
  // they fall at -6, -4 and so on up to 4. Values within 1e-9 of zero print as 0, so accumulated
  // steps never label a line -0 or 1e-16.
  for (double v = std::ceil(p.y_low / y_step) * y_step; v <= p.y_high + 1e-9; v += y_step) {
    axes.y_ticks.push_back({p.y(v), format_text("%g", std::abs(v) < 1e-9 ? 0.0 : v), ""});
  }
  return chart_axes_svg(axes);
}

std::string polyline(const std::string& css_class, const std::string& colour,
                     const std::string& points, const std::string& dashes = "") {
  return svg_polyline({css_class, colour, 1.5, dashes}, points) + "\n";
}

std::string point(const Panel& p, double seconds, double value) {
  return svg_xy(p.x(seconds), p.y(value)) + " ";
}

// A horizontal line across the panel at `value`, labelled at its right end.
std::string level_line(const Panel& p, const std::string& css_class, double value,
                       const std::string& label) {
  // The line runs from time 0 to x_max at one value. Its label sits 4 px inside the right edge and
  // 5 px above the line.
  return polyline(css_class, "#c03030", point(p, 0, value) + point(p, p.x_max, value), "6 4") +
         text(right_px - 4, p.y(value) - 5, "end", label, "#c03030");
}

}  // namespace

std::string render_power_svg(const PowerPlot& plot) {
  const MpxPower& power = *plot.power;
  // Without a limit, the reference line is drawn at 0 dBr.
  const double limit = plot.limit_dbr.value_or(0.0);
  // The time axis is at least one second wide, so a zero or very short duration still gives a
  // usable scale.
  const double x_max = std::max(plot.duration_s, 1.0);

  double low = limit;
  double high = limit;
  // Infinite and NaN entries are kept out of the range, so the axis bounds stay finite.
  for (const double dbr : power.series_dbr) {
    if (std::isfinite(dbr)) {
      low = std::min(low, dbr);
      high = std::max(high, dbr);
    }
  }
  // The range always takes in the reference line, padded by 2 dB and rounded outward to whole dB:
  // data from -3.4 to 1.2 with the limit at 0 gives -6 to 4.
  const Panel power_panel{power_top_px, power_bottom_px, x_max, std::floor(low - 2.0),
                          std::ceil(high + 2.0)};
  // The top is 20 % above full deviation, or 5 % above the measured peak if that is higher,
  // rounded up to a multiple of 10 kHz. With 75 kHz full deviation and a 92 kHz peak, max(90,
  // 96.6) gives 100 kHz.
  const double deviation_high =
      std::ceil(std::max(1.2 * plot.full_deviation_khz, std::isfinite(power.peak_deviation_khz)
                                                            ? 1.05 * power.peak_deviation_khz
                                                            : 0.0) /
                10.0) *
      10.0;
  const Panel deviation_panel{deviation_top_px, deviation_bottom_px, x_max, 0.0, deviation_high};

  std::string out = svg_document_start(width_px, height_px);
  out += text(left_px, 24, "start", plot.title, "#111", 14);
  out += frame(power_panel, "MPX power", "dBr");
  out += frame(deviation_panel, "peak deviation", "kHz");
  // When the axis does not start at the file's beginning, the label names the time it starts from.
  out += text(0.5 * (left_px + right_px), height_px - 12, "middle",
              plot.time_origin_s > 0 ? format_text("time from %.3f s (s)", plot.time_origin_s)
                                     : std::string("time (s)"));

  std::string power_points;
  // A whole-file measurement has one value, drawn as a flat line across the panel.
  if (power.whole_file) {
    power_points = point(power_panel, 0, power.max_dbr) + point(power_panel, x_max, power.max_dbr);
  } else {
    for (std::size_t i = 0; i < power.series_dbr.size(); ++i) {
      // Entry i is drawn at i seconds plus half a window: with 60-s windows, entry 0 sits at 30 s.
      power_points +=
          point(power_panel, static_cast<double>(i) + 0.5 * power.window_s, power.series_dbr[i]);
    }
  }
  out += polyline("power", "#1f5fbf", power_points);
  out += level_line(power_panel, "limit", limit,
                    plot.limit_dbr ? format_text("limit %+.2f dBr", limit)
                                   : std::string("0 dBr (sine of \u00b119 kHz)"));

  std::string deviation_points;
  for (std::size_t s = 0; s < power.second_peak_deviation_khz.size(); ++s) {
    const double second = static_cast<double>(s);
    const double khz = power.second_peak_deviation_khz[s];
    // Each second becomes a flat step from s to s + 1. The step is clipped to the duration, so a
    // last partial second ends at the end of the file.
    deviation_points += point(deviation_panel, second, khz) +
                        point(deviation_panel, std::min(second + 1.0, plot.duration_s), khz);
  }
  out += polyline("deviation", "#2a9d3a", deviation_points);
  out += level_line(deviation_panel, "full-deviation", plot.full_deviation_khz,
                    format_text("100 %% = %.0f kHz", plot.full_deviation_khz));
  // Closes the element opened by svg_document_start.
  return out + "</svg>\n";
}

}  // namespace mpxcheck
