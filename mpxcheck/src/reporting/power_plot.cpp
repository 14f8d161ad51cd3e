#include "reporting/power_plot.h"

#include <algorithm>
#include <cmath>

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

// A grid step of 1, 2 or 5 times a power of ten giving about grid_lines steps over `span`.
double grid_step(double span) {
  const double rough = std::max(span, 1e-9) / grid_lines;
  const double decade = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * decade >= rough) return factor * decade;
  }
  return 10.0 * decade;
}

// One panel: its frame in pixels and the value range it shows.
struct Panel {
  double top_px = 0;
  double bottom_px = 0;
  double x_max = 1;
  double y_low = 0;
  double y_high = 1;

  double x(double seconds) const { return left_px + (right_px - left_px) * seconds / x_max; }
  double y(double value) const {
    const double clamped = std::clamp(value, y_low, y_high);
    return bottom_px - (bottom_px - top_px) * (clamped - y_low) / (y_high - y_low);
  }
};

std::string text(double x, double y, const std::string& anchor, const std::string& content,
                 const std::string& fill = "#333", int size_px = 12,
                 const std::string& transform = "") {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"" + anchor +
         "\" font-family=\"sans-serif\" font-size=\"" + std::to_string(size_px) + "\" fill=\"" +
         fill + "\"" + (transform.empty() ? "" : " transform=\"" + transform + "\"") + ">" +
         svg_escaped(content) + "</text>\n";
}

std::string frame(const Panel& p, const std::string& y_label, const std::string& y_unit) {
  std::string out = "<g stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
  const double x_step = grid_step(p.x_max);
  for (double s = 0; s <= p.x_max + 1e-9; s += x_step) {
    out += "<line x1=\"" + svg_number(p.x(s)) + "\" y1=\"" + svg_number(p.top_px) + "\" x2=\"" +
           svg_number(p.x(s)) + "\" y2=\"" + svg_number(p.bottom_px) + "\"/>\n";
  }
  const double y_step = grid_step(p.y_high - p.y_low);
  const double first = std::ceil(p.y_low / y_step) * y_step;
  for (double v = first; v <= p.y_high + 1e-9; v += y_step) {
    out += "<line x1=\"" + svg_number(left_px) + "\" y1=\"" + svg_number(p.y(v)) + "\" x2=\"" +
           svg_number(right_px) + "\" y2=\"" + svg_number(p.y(v)) + "\"/>\n";
  }
  out += "</g>\n";
  for (double s = 0; s <= p.x_max + 1e-9; s += x_step) {
    out += text(p.x(s), p.bottom_px + 16, "middle", format_text("%g", s));
  }
  for (double v = first; v <= p.y_high + 1e-9; v += y_step) {
    out += text(left_px - 6, p.y(v) + 4, "end", format_text("%g", std::abs(v) < 1e-9 ? 0.0 : v));
  }
  out += text(18, 0.5 * (p.top_px + p.bottom_px), "middle", y_label + " (" + y_unit + ")", "#333",
              12, "rotate(-90 18 " + svg_number(0.5 * (p.top_px + p.bottom_px)) + ")");
  out += "<rect x=\"" + svg_number(left_px) + "\" y=\"" + svg_number(p.top_px) + "\" width=\"" +
         svg_number(right_px - left_px) + "\" height=\"" + svg_number(p.bottom_px - p.top_px) +
         "\" fill=\"none\" stroke=\"#333\"/>\n";
  return out;
}

std::string polyline(const std::string& css_class, const std::string& colour,
                     const std::string& points, const std::string& dashes = "") {
  return "<polyline class=\"" + css_class + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"1.5\"" +
         (dashes.empty() ? "" : " stroke-dasharray=\"" + dashes + "\"") + " points=\"" + points +
         "\"/>\n";
}

std::string point(const Panel& p, double seconds, double value) {
  return svg_number(p.x(seconds)) + "," + svg_number(p.y(value)) + " ";
}

// A horizontal line across the panel at `value`, labelled at its right end.
std::string level_line(const Panel& p, const std::string& css_class, double value,
                       const std::string& label) {
  return polyline(css_class, "#c03030", point(p, 0, value) + point(p, p.x_max, value), "6 4") +
         text(right_px - 4, p.y(value) - 5, "end", label, "#c03030");
}

}  // namespace

std::string render_power_svg(const PowerPlot& plot) {
  const MpxPower& power = *plot.power;
  const double limit = plot.limit_dbr.value_or(0.0);
  const double x_max = std::max(plot.duration_s, 1.0);

  double low = limit;
  double high = limit;
  for (const double dbr : power.series_dbr) {
    if (std::isfinite(dbr)) {
      low = std::min(low, dbr);
      high = std::max(high, dbr);
    }
  }
  const Panel power_panel{power_top_px, power_bottom_px, x_max, std::floor(low - 2.0),
                          std::ceil(high + 2.0)};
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
  out += text(0.5 * (left_px + right_px), height_px - 12, "middle",
              plot.time_origin_s > 0 ? format_text("time from %.3f s (s)", plot.time_origin_s)
                                     : std::string("time (s)"));

  std::string power_points;
  if (power.whole_file) {
    power_points = point(power_panel, 0, power.max_dbr) + point(power_panel, x_max, power.max_dbr);
  } else {
    for (std::size_t i = 0; i < power.series_dbr.size(); ++i) {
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
    deviation_points += point(deviation_panel, second, khz) +
                        point(deviation_panel, std::min(second + 1.0, plot.duration_s), khz);
  }
  out += polyline("deviation", "#2a9d3a", deviation_points);
  out += level_line(deviation_panel, "full-deviation", plot.full_deviation_khz,
                    format_text("100 %% = %.0f kHz", plot.full_deviation_khz));
  return out + "</svg>\n";
}

}  // namespace mpxcheck
