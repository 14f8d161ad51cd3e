#include "reporting/proof_plots.h"

#include <algorithm>
#include <cmath>

#include "reporting/svg_text.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// The frame in SVG units; the element scales to the page.
constexpr double width = 720;
constexpr double height = 300;
constexpr double left = 64;
constexpr double right = 700;
constexpr double top = 36;
constexpr double bottom = 256;
constexpr double lowest_hz = 20;
constexpr double highest_hz = 20000;
constexpr double spectrum_floor_dbfs = -180;

std::string start(const std::string& title) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + svg_number(width) + " " +
         svg_number(height) + "\" role=\"img\"><title>" + svg_escaped(title) +
         "</title><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>" + "<text x=\"" +
         svg_number(left) + "\" y=\"20\" font-size=\"14\">" + svg_escaped(title) +
         "</text><rect x=\"" + svg_number(left) + "\" y=\"" + svg_number(top) + "\" width=\"" +
         svg_number(right - left) + "\" height=\"" + svg_number(bottom - top) +
         "\" fill=\"none\" stroke=\"#444\"/>";
}

std::string text_at(double x, double y, const std::string& text, const char* anchor) {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) +
         "\" font-size=\"11\" text-anchor=\"" + anchor + "\">" + svg_escaped(text) + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" +
         svg_number(x2) + "\" y2=\"" + svg_number(y2) + "\" " + style + "/>";
}

double x_of_log(double hz) {
  const double share = std::log(std::clamp(hz, lowest_hz, highest_hz) / lowest_hz) /
                       std::log(highest_hz / lowest_hz);
  return left + share * (right - left);
}

// A step of 1, 2 or 5 times a power of ten giving about six divisions of `span`.
double grid_step(double span) {
  const double rough = span / 6;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= rough) return m * power;
  }
  return 10 * power;
}

}  // namespace

std::string frequency_chart_svg(const FrequencyChart& chart) {
  double low = 0;
  double high = 0;
  bool any = false;
  const auto take = [&](double v) {
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  };
  for (const ChartSeries& s : chart.series) {
    for (const ChartPoint& p : s.points) take(p.value);
  }
  for (const ChartLimit& limit : chart.limits) take(limit.value);
  if (!any) take(0);
  const double margin = std::max(0.1 * (high - low), 0.5);
  low -= margin;
  high += margin;
  const double step = grid_step(high - low);
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  const auto y_of = [&](double v) { return bottom - (v - low) / (high - low) * (bottom - top); };
  std::string svg = start(chart.title);
  for (double v = low; v <= high + step / 2; v += step) {
    svg += line(left, y_of(v), right, y_of(v), "stroke=\"#ddd\"");
    svg += text_at(left - 4, y_of(v) + 4, format_text("%g %s", v, chart.unit.c_str()), "end");
  }
  for (const double hz :
       {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
    svg += line(x_of_log(hz), top, x_of_log(hz), bottom, "stroke=\"#ddd\"");
    svg += text_at(x_of_log(hz), bottom + 14,
                   hz >= 1000 ? format_text("%gk", hz / 1000) : format_text("%g", hz), "middle");
  }
  svg += text_at((left + right) / 2, bottom + 30, "frequency (Hz)", "middle");
  for (const ChartLimit& limit : chart.limits) {
    svg += line(left, y_of(limit.value), right, y_of(limit.value),
                "stroke=\"#c00\" stroke-dasharray=\"6 3\"");
    svg += text_at(right - 4, y_of(limit.value) - 4, limit.label, "end");
  }
  double legend_x = left + 8;
  for (const ChartSeries& s : chart.series) {
    std::string points;
    for (const ChartPoint& p : s.points) {
      points += svg_number(x_of_log(p.frequency_hz)) + "," + svg_number(y_of(p.value)) + " ";
      svg += "<circle cx=\"" + svg_number(x_of_log(p.frequency_hz)) + "\" cy=\"" +
             svg_number(y_of(p.value)) + "\" r=\"3\" fill=\"" + s.colour + "\"/>";
    }
    const std::string dash = s.dash.empty() ? "" : " stroke-dasharray=\"" + s.dash + "\"";
    svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + s.colour +
           "\" stroke-width=\"1.5\"" + dash + "/>";
    svg += line(legend_x, top + 12, legend_x + 24, top + 12,
                "stroke=\"" + s.colour + "\" stroke-width=\"1.5\"" + dash);
    svg += text_at(legend_x + 28, top + 16, s.label, "start");
    legend_x += 40 + 7.0 * static_cast<double>(s.label.size());
  }
  return svg + "</svg>";
}

std::string tone_spectrum_svg(const std::string& title, const Spectrum& spectrum, double tone_hz) {
  const auto x_of = [](double hz) { return left + hz / highest_hz * (right - left); };
  const auto y_of = [](double dbfs) {
    return top + std::clamp(dbfs, spectrum_floor_dbfs, 0.0) / spectrum_floor_dbfs * (bottom - top);
  };
  std::string svg = start(title);
  for (double db = 0; db >= spectrum_floor_dbfs; db -= 20) {
    svg += line(left, y_of(db), right, y_of(db), "stroke=\"#ddd\"");
    svg += text_at(left - 4, y_of(db) + 4, format_text("%g dBFS", db), "end");
  }
  for (double khz = 0; khz <= 20; khz += 2) {
    svg += text_at(x_of(khz * 1000), bottom + 14, format_text("%gk", khz), "middle");
  }
  svg += text_at((left + right) / 2, bottom + 30, "frequency (Hz)", "middle");
  svg +=
      line(x_of(tone_hz), top, x_of(tone_hz), bottom, "stroke=\"#c00\" stroke-dasharray=\"4 3\"");
  // One point per column of the frame: the strongest bin it covers, so no line is lost.
  std::string points;
  const std::size_t columns = static_cast<std::size_t>(right - left);
  for (std::size_t c = 0; c < columns && spectrum.bin_hz > 0; ++c) {
    const double from_hz = highest_hz * static_cast<double>(c) / static_cast<double>(columns);
    const double to_hz = highest_hz * static_cast<double>(c + 1) / static_cast<double>(columns);
    const auto first = static_cast<std::size_t>(from_hz / spectrum.bin_hz);
    const auto last =
        std::min(spectrum.amplitude.size(), static_cast<std::size_t>(to_hz / spectrum.bin_hz) + 1);
    double strongest = 0;
    for (std::size_t k = first; k < last; ++k)
      strongest = std::max(strongest, spectrum.amplitude[k]);
    const double dbfs = 20 * std::log10(std::max(strongest, 1e-12));
    points += svg_number(left + static_cast<double>(c) + 0.5) + "," + svg_number(y_of(dbfs)) + " ";
  }
  return svg + "<polyline points=\"" + points +
         "\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1\"/></svg>";
}

}  // namespace mpxcheck
