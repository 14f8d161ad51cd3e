/*
 * Draws one or more amplitude spectra as an SVG on fixed axes: 0 Hz to plot_top_frequency_hz
 * across, and 0 dBFS down to plot_floor_dbfs. Each non-empty trace is reduced by trace_path to one
 * point per pixel column. Markers are sorted by frequency and stacked into label rows so
 * neighbouring labels avoid overlapping. The legend names the traces right-aligned at the top
 * right.
 */
#include "reporting/spectrum_plot.h"

#include <algorithm>
#include <cmath>

#include "reporting/chart_kit.h"
#include "reporting/svg_text.h"

namespace mpxcheck {

namespace {

constexpr double width_px = 960;
constexpr double height_px = 560;
constexpr ChartBox box{plot_left_px, plot_right_px, plot_top_px, plot_bottom_px};
constexpr double frequency_grid_hz = 10000.0;
constexpr double level_grid_db = 20.0;
// Marker labels sit in rows above the frame, each in the first row where it overlaps no other.
constexpr double first_label_row_px = 46;
constexpr double label_row_px = 13;
constexpr int label_rows = 4;
constexpr double label_char_px = 6.2;  // average advance of an 11 px sans-serif character

const ChartScale x_scale{0, plot_top_frequency_hz, plot_left_px, plot_right_px, false};
const ChartScale y_scale{0, plot_floor_dbfs, plot_top_px, plot_bottom_px, true};

double x_of(double frequency_hz) { return x_scale.px(frequency_hz); }
double y_of(double dbfs) { return y_scale.px(dbfs); }

std::string axes() {
  ChartAxes axes;
  axes.box = box;
  axes.x_title = "frequency (kHz)";
  axes.y_title = "level (dBFS)";
  // A tick every 10 kHz, labelled in whole kHz.
  for (double f = 0; f <= plot_top_frequency_hz; f += frequency_grid_hz) {
    axes.x_ticks.push_back({x_of(f), std::to_string(std::lround(f / 1000.0)), ""});
  }
  // Ticks run downwards from 0 dBFS in 20 dB steps, down to the floor.
  for (double db = 0; db >= plot_floor_dbfs; db -= level_grid_db) {
    axes.y_ticks.push_back({y_of(db), std::to_string(static_cast<int>(db)), ""});
  }
  return chart_axes_svg(axes);
}

// One point per pixel column: the strongest bin that falls into it, so narrow lines stay visible.
std::string trace_path(const PlotTrace& trace) {
  const Spectrum& s = *trace.spectrum;
  const int columns = static_cast<int>(plot_right_px - plot_left_px);
  // One column per pixel of frame width, each covering column_hz of spectrum.
  const double column_hz = plot_top_frequency_hz / columns;
  std::string points;
  for (int column = 0; column < columns; ++column) {
    const double low_hz = column * column_hz;
    // Bins are taken as the half-open range [ceil(low/bin), ceil(high/bin)). For example, with 10
    // Hz bins and 100 Hz columns, column 3 covers 300 Hz and takes bins 30 to 39.
    const auto first = static_cast<std::size_t>(std::ceil(low_hz / s.bin_hz));
    const auto last = static_cast<std::size_t>(std::ceil((low_hz + column_hz) / s.bin_hz));
    // The trace stops at the first column that starts past the last bin.
    if (first >= s.amplitude.size()) break;
    double strongest = 0;
    for (std::size_t k = first; k < std::min(last, s.amplitude.size()); ++k) {
      strongest = std::max(strongest, s.amplitude[k]);
    }
    // A column with no bins or no signal keeps 0, which the 1e-12 guard turns into -240 dBFS.
    const double dbfs = 20.0 * std::log10(std::max(strongest, 1e-12));
    points += svg_xy(x_of(low_hz + 0.5 * column_hz), y_of(dbfs)) + " ";
  }
  return svg_polyline({"trace", trace.colour, 1.2, ""}, points) + "\n";
}

// Lines at the markers, with their labels set in rows above the frame and joined to them.
std::string markers(std::vector<PlotMarker> list) {
  std::sort(list.begin(), list.end(), [](const PlotMarker& a, const PlotMarker& b) {
    return a.frequency_hz < b.frequency_hz;
  });
  std::vector<double> row_end(label_rows, -1e9);
  std::string out;
  for (const PlotMarker& m : list) {
    // Markers outside 0 Hz to the plot's top frequency get no line and no label.
    if (m.frequency_hz < 0 || m.frequency_hz > plot_top_frequency_hz) continue;
    const double x = x_of(m.frequency_hz);
    const double half_width = 0.5 * label_char_px * static_cast<double>(m.label.size());
    // Keeps the whole label inside the drawing's width, even when that moves it off its marker.
    const double centre = std::clamp(x, half_width + 2, width_px - half_width - 2);
    int row = 0;
    while (row + 1 < label_rows && row_end[row] > centre - half_width) ++row;
    // Leaves a 6 px gap before the next label allowed in this row.
    row_end[row] = centre + half_width + 6;
    const double y = first_label_row_px + label_row_px * row;
    out += svg_label(centre, y, "middle", m.label, svg_font(11, "#c03030")) + "\n";
    // A dashed leader runs from below the label to the marker's x at the frame's top, then down
    // through the frame.
    out += svg_polyline({"", "#c03030", 1, "4 3"}, svg_xy(centre, y + 3) + " " +
                                                       svg_xy(x, plot_top_px) + " " +
                                                       svg_xy(x, plot_bottom_px)) +
           "\n";
  }
  return out;
}

std::string legend(const std::vector<PlotTrace>& traces) {
  std::string out;
  double x = plot_right_px;
  // Walks the traces in reverse, so the last trace sits rightmost. Each label moves x left by 7 px
  // per byte plus 12 px.
  for (auto trace = traces.rbegin(); trace != traces.rend(); ++trace) {
    out += svg_label(x, 22, "end", trace->label, svg_font(12, trace->colour)) + "\n";
    x -= 12.0 + 7.0 * static_cast<double>(trace->label.size());
  }
  return out;
}

}  // namespace

std::string render_spectrum_svg(const SpectrumPlot& plot) {
  std::string out = svg_document_start(width_px, height_px);
  out += svg_title(plot_left_px, 22, plot.title) + "\n";
  out += axes();
  for (const PlotTrace& trace : plot.traces) {
    // Traces with no spectrum or no bins are skipped, but the legend still names them.
    if (trace.spectrum != nullptr && !trace.spectrum->amplitude.empty()) out += trace_path(trace);
  }
  out += markers(plot.markers);
  out += legend(plot.traces);
  return out + "</svg>\n";
}

}  // namespace mpxcheck
