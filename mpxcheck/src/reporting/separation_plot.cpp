/*
 * Draws stereo separation against a log frequency axis as an SVG string. frame_for first scans
 * every point of every source to fix whole-decade frequency limits and a dB top. Frame then maps
 * each point to pixels for axes, trace and the floor line. With one source, each direction gets a
 * fixed colour and a legend at the top right. With several, each source takes a colour from
 * source_colours, right to left is dashed, and sources_legend adds rows below the frame, for which
 * render_separation_svg makes the drawing taller.
 */
#include "reporting/separation_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "reporting/chart_kit.h"
#include "reporting/svg_text.h"

namespace mpxcheck {

namespace {

constexpr double width_px = 760;
constexpr double height_px = 480;
// The frame edges come from the header constants, so callers that read them agree with the
// drawing.
constexpr double left_px = separation_plot_left_px;
constexpr double right_px = separation_plot_right_px;
constexpr double top_px = separation_plot_top_px;
constexpr double bottom_px = separation_plot_bottom_px;
constexpr double level_grid_db = 10.0;
constexpr const char* left_colour = "#1f5fbf";
constexpr const char* right_colour = "#c05a1f";
// One colour per source when there are several, in turn.
constexpr const char* source_colours[] = {"#1f5fbf", "#c05a1f", "#2a9d3a", "#8e44ad",
                                          "#b8860b", "#17a2b8", "#d6336c", "#555555"};
// Height of one legend row; render_separation_svg adds one per source to the drawing's height.
constexpr double legend_row_px = 18;

constexpr ChartBox box{left_px, right_px, top_px, bottom_px};

// The axes' ranges: whole decades of frequency, 0 dB to a multiple of 10 dB.
struct Frame {
  // These defaults are replaced by frame_for for every drawing.
  double low_decade = 1;   // log10 of the lowest frequency
  double high_decade = 4;  // log10 of the highest
  double top_db = 60;

  double x(double frequency_hz) const {
    // Frequencies are clamped to 1e-3 Hz so log10 never receives zero or a negative value.
    const double decade = std::log10(std::max(frequency_hz, 1e-3));
    return ChartScale{low_decade, high_decade, left_px, right_px, false}.px(decade);
  }
  // 0 dB sits at the frame's bottom and top_db at its top.
  double y(double db) const { return ChartScale{0, top_db, bottom_px, top_px, true}.px(db); }
};

Frame frame_for(const SeparationPlot& plot) {
  double low = separation_plot_lowest_hz;
  double high = separation_plot_highest_hz;
  // The top is at least separation_plot_least_top_db and at least the floor, so the floor line is
  // always inside the frame.
  double top = std::max(separation_plot_least_top_db, plot.floor_db.value_or(0.0));
  for (const SeparationSource& source : plot.sources) {
    for (const auto* line : {&source.left_to_right, &source.right_to_left}) {
      for (const SeparationPoint& p : *line) {
        // Non-positive frequencies do not widen the axis, but their separation still raises the
        // top.
        if (p.frequency_hz > 0) {
          low = std::min(low, p.frequency_hz);
          high = std::max(high, p.frequency_hz);
        }
        top = std::max(top, p.separation_db);
      }
    }
  }
  // For example, points from 30 Hz to 15 kHz keep the 20 Hz and 20 kHz bounds, giving decades
  // floor(1.30) = 1 to ceil(4.30) = 5. A largest point of 63 dB rounds the top up to 70 dB.
  return {std::floor(std::log10(low)), std::ceil(std::log10(high)),
          level_grid_db * std::ceil(top / level_grid_db)};
}

std::string frequency_label(double frequency_hz) {
  // Rounds to whole kHz: 1500 Hz gives lround(1.5) = "2k", and 1000 Hz gives "1k".
  if (frequency_hz >= 1000) return std::to_string(std::lround(frequency_hz / 1000)) + "k";
  return std::to_string(std::lround(frequency_hz));
}

std::string axes(const Frame& f) {
  ChartAxes axes;
  axes.box = box;
  axes.grid_colour = "#e0e0e0";
  axes.x_title = "frequency (Hz)";
  axes.x_title_below_px = 40;
  axes.y_title = "separation (dB)";
  axes.y_title_x_px = 22;
  // The 0.5 margin keeps the loop over whole decades from stopping early through floating error,
  // so the top decade's own line is drawn.
  for (double decade = f.low_decade; decade < f.high_decade + 0.5; ++decade) {
    for (int step = 1; step <= 9; ++step) {
      const double hz = step * std::pow(10.0, decade);
      // Stops past the top of the frame. With a high decade of 5, 100 kHz (log10 = 5) is kept and
      // 200 kHz ends the loop.
      if (std::log10(hz) > f.high_decade + 1e-9) break;
      // Each decade's line stronger; 1, 2 and 5 of it labelled.
      axes.x_ticks.push_back({f.x(hz),
                              step == 1 || step == 2 || step == 5 ? frequency_label(hz) : "",
                              step == 1 ? " stroke=\"#b8b8b8\"" : ""});
    }
  }
  // The 1e-9 margin makes sure the tick at top_db itself is drawn.
  for (double db = 0; db <= f.top_db + 1e-9; db += level_grid_db) {
    axes.y_ticks.push_back({f.y(db), std::to_string(std::lround(db)), ""});
  }
  return chart_axes_svg(axes);
}

// Takes the points by value, so sorting them leaves the caller's vector in its order.
std::string trace(const Frame& f, std::vector<SeparationPoint> points, const char* colour,
                  const std::string& name, bool dashed = false) {
  // An empty direction draws nothing, not even its group.
  if (points.empty()) return "";
  std::sort(points.begin(), points.end(),
            [](const auto& a, const auto& b) { return a.frequency_hz < b.frequency_hz; });
  std::string path;
  std::string dots;
  for (const SeparationPoint& p : points) {
    path += svg_xy(f.x(p.frequency_hz), f.y(p.separation_db)) + " ";
    dots += svg_dot(f.x(p.frequency_hz), f.y(p.separation_db), 3.5, colour) + "\n";
  }
  // One polyline joins the points in frequency order, and a dot marks each one. Dashed traces use
  // a 7-on, 4-off pattern.
  return "<g class=\"" + name + "\">\n" + svg_polyline({"", colour, 2, dashed ? "7 4" : ""}, path) +
         "\n" + dots + "</g>\n";
}

// One source: the two directions named at the top right.
std::string legend(const SeparationSource& source) {
  std::string out;
  double x = right_px;
  // Each label is right-aligned at x. x then moves left by an estimate of 6.8 px per byte plus a
  // 14 px gap, so "right to left", added first, sits rightmost.
  const auto entry = [&](const std::string& label, const char* colour) {
    out += "<text x=\"" + svg_number(x) + "\" y=\"30\" text-anchor=\"end\"" + svg_font(12, colour) +
           ">" + label + "</text>\n";
    x -= 14.0 + 6.8 * static_cast<double>(label.size());
  };
  if (!source.right_to_left.empty()) entry("right to left", right_colour);
  if (!source.left_to_right.empty()) entry("left to right", left_colour);
  return out;
}

// Several sources: one row each below the axes, a solid and a dashed stroke in its colour.
std::string sources_legend(const SeparationPlot& plot) {
  std::string out = "<g class=\"legend\" font-family=\"sans-serif\" font-size=\"12\">\n";
  for (std::size_t i = 0; i < plot.sources.size(); ++i) {
    const char* colour = source_colours[i % std::size(source_colours)];
    // Rows start at height_px, below the frame's labels, in the extra height render_separation_svg
    // adds.
    const double y = height_px + legend_row_px * static_cast<double>(i);
    const auto stroke = [&](double x, bool dashed) {
      return svg_line(x, y - 4, x + 28, y - 4,
                      " stroke=\"" + std::string(colour) + "\" stroke-width=\"2\"" +
                          (dashed ? " stroke-dasharray=\"7 4\"" : "")) +
             "\n";
    };
    // Two sample strokes per row, solid then dashed, 6 px apart, followed by the source's label.
    out += stroke(left_px, false) + stroke(left_px + 34, true);
    out += "<text x=\"" + svg_number(left_px + 70) + "\" y=\"" + svg_number(y) + "\" fill=\"" +
           colour + "\">" + svg_escaped(plot.sources[i].label) +
           " (solid: left to right, dashed: right to left)</text>\n";
  }
  return out + "</g>\n";
}

}  // namespace

std::string render_separation_svg(const SeparationPlot& plot) {
  const Frame f = frame_for(plot);
  // A single source, or none, takes the fixed-colour branch with no extra legend rows.
  const bool several = plot.sources.size() > 1;
  // Several sources: the legend's rows below the frame's labels.
  const double height =
      height_px + (several ? legend_row_px * static_cast<double>(plot.sources.size()) : 0.0);
  std::string out = svg_document_start(width_px, height);
  out += svg_title(left_px, 30, plot.title) + "\n";
  out += axes(f);
  if (plot.floor_db) {
    // The floor is drawn on the same dB scale as the traces; frame_for has already raised top_db
    // to include it.
    const std::string y = svg_number(f.y(*plot.floor_db));
    out += "<line class=\"floor\" x1=\"" + svg_number(left_px) + "\" y1=\"" + y + "\" x2=\"" +
           svg_number(right_px) + "\" y2=\"" + y +
           "\" stroke=\"#c03030\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>\n";
  }
  // Returns early, so sources_legend is written only for several sources.
  if (!several) {
    for (const SeparationSource& source : plot.sources) {
      out += trace(f, source.left_to_right, left_colour, "left-to-right");
      out += trace(f, source.right_to_left, right_colour, "right-to-left");
      out += legend(source);
    }
    return out + "</svg>\n";
  }
  for (std::size_t i = 0; i < plot.sources.size(); ++i) {
    // Colours repeat after the eight entries, so a ninth source shares the first source's colour.
    const char* colour = source_colours[i % std::size(source_colours)];
    // Class names count sources from 1, e.g. "left-to-right column-1".
    const std::string column = " column-" + std::to_string(i + 1);
    out += trace(f, plot.sources[i].left_to_right, colour, "left-to-right" + column);
    out += trace(f, plot.sources[i].right_to_left, colour, "right-to-left" + column, true);
  }
  out += sources_legend(plot);
  return out + "</svg>\n";
}

}  // namespace mpxcheck
