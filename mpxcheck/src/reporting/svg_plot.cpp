/*
 * Renders a SpectrumPlot as one SVG string on a fixed 960 by 560 px page. Inside the frame,
 * frequency maps linearly to x and clamped dBFS maps to y. render_spectrum_svg calls the helpers
 * in drawing order: grid and frame, then one polyline per trace, then dashed marker lines with
 * labels packed into rows above the frame, then a right-aligned legend. Later pieces paint over
 * earlier ones. Every helper places things through x_of and y_of and writes numbers and text
 * through svg_number and svg_escaped.
 */
#include "reporting/svg_plot.h"

#include <algorithm>
#include <cmath>

#include "reporting/svg_text.h"

namespace mpxcheck {

namespace {

constexpr double width_px = 960;
constexpr double height_px = 560;
constexpr double left_px = plot_left_px;
constexpr double right_px = plot_right_px;
constexpr double top_px = plot_top_px;
constexpr double bottom_px = plot_bottom_px;
constexpr double frequency_grid_hz = 10000.0;
constexpr double level_grid_db = 20.0;
// Marker labels sit in rows above the frame, each in the first row where it overlaps no other.
constexpr double first_label_row_px = 46;
constexpr double label_row_px = 13;
constexpr int label_rows = 4;
constexpr double label_char_px = 6.2;  // average advance of an 11 px sans-serif character

// Linear and unclamped: 0 Hz lands on left_px and 96 kHz on right_px, e.g. 19 kHz gives 70 + 870 ×
// 19000 / 96000 ≈ 242.2 px; markers() drops frequencies outside the band before calling it.
double x_of(double frequency_hz) {
  return left_px + (right_px - left_px) * frequency_hz / plot_top_frequency_hz;
}

// 0 dBFS lands on top_px and -200 on bottom_px, e.g. -60 dBFS gives 100 + 410 × 0.3 = 223 px;
// clamping pins louder or quieter values to the frame's edges.
double y_of(double dbfs) {
  const double clamped = std::clamp(dbfs, plot_floor_dbfs, 0.0);
  return top_px + (bottom_px - top_px) * clamped / plot_floor_dbfs;
}

std::string grid() {
  std::string out = "<g stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
  // Vertical lines every 10 kHz, at 0 to 90 kHz; the frame's right edge at 96 kHz comes from the
  // rect below.
  for (double f = 0; f <= plot_top_frequency_hz; f += frequency_grid_hz) {
    out += "<line x1=\"" + svg_number(x_of(f)) + "\" y1=\"" + svg_number(top_px) + "\" x2=\"" +
           svg_number(x_of(f)) + "\" y2=\"" + svg_number(bottom_px) + "\"/>\n";
  }
  // Eleven horizontal lines from 0 to -200 dB; the 20 dB steps are exact in double, so the -200
  // line is reached and drawn.
  for (double db = 0; db >= plot_floor_dbfs; db -= level_grid_db) {
    out += "<line x1=\"" + svg_number(left_px) + "\" y1=\"" + svg_number(y_of(db)) + "\" x2=\"" +
           svg_number(right_px) + "\" y2=\"" + svg_number(y_of(db)) + "\"/>\n";
  }
  out += "</g>\n<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
  for (double f = 0; f <= plot_top_frequency_hz; f += frequency_grid_hz) {
    // Tick labels in whole kHz under each vertical line.
    out += "<text x=\"" + svg_number(x_of(f)) + "\" y=\"" + svg_number(bottom_px + 16) +
           "\" text-anchor=\"middle\">" + std::to_string(std::lround(f / 1000.0)) + "</text>\n";
  }
  for (double db = 0; db >= plot_floor_dbfs; db -= level_grid_db) {
    out += "<text x=\"" + svg_number(left_px - 6) + "\" y=\"" + svg_number(y_of(db) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(static_cast<int>(db)) + "</text>\n";
  }
  out += "<text x=\"" + svg_number(0.5 * (left_px + right_px)) + "\" y=\"" +
         svg_number(bottom_px + 36) + "\" text-anchor=\"middle\">frequency (kHz)</text>\n";
  // The level axis title is rotated to read bottom to top, centred on the frame's height.
  out += "<text transform=\"translate(18 " + svg_number(0.5 * (top_px + bottom_px)) +
         ") rotate(-90)\" text-anchor=\"middle\">level (dBFS)</text>\n</g>\n";
  // Drawn after the grid so its outline covers the grid lines' ends.
  out += "<rect x=\"" + svg_number(left_px) + "\" y=\"" + svg_number(top_px) + "\" width=\"" +
         svg_number(right_px - left_px) + "\" height=\"" + svg_number(bottom_px - top_px) +
         "\" fill=\"none\" stroke=\"#333\"/>\n";
  return out;
}

// One point per pixel column: the strongest bin that falls into it, so narrow lines stay visible.
std::string trace_path(const PlotTrace& trace) {
  const Spectrum& s = *trace.spectrum;
  // 870 columns, each about 110.3 Hz wide.
  const int columns = static_cast<int>(right_px - left_px);
  const double column_hz = plot_top_frequency_hz / columns;
  std::string points;
  for (int column = 0; column < columns; ++column) {
    const double low_hz = column * column_hz;
    // A bin k belongs to the column when k × bin_hz lies in [low, low + column_hz); e.g. with 5 Hz
    // bins, column 1 (110.3 to 220.7 Hz) takes bins 23 to 44.
    const auto first = static_cast<std::size_t>(std::ceil(low_hz / s.bin_hz));
    const auto last = static_cast<std::size_t>(std::ceil((low_hz + column_hz) / s.bin_hz));
    // A spectrum whose bins end below 96 kHz leaves the polyline short of the right edge.
    if (first >= s.amplitude.size()) break;
    double strongest = 0;
    for (std::size_t k = first; k < std::min(last, s.amplitude.size()); ++k) {
      strongest = std::max(strongest, s.amplitude[k]);
    }
    // The 1e-12 floor keeps log10 finite for silent columns: it gives -240 dBFS, which y_of clamps
    // onto the -200 floor.
    const double dbfs = 20.0 * std::log10(std::max(strongest, 1e-12));
    points += svg_number(x_of(low_hz + 0.5 * column_hz)) + "," + svg_number(y_of(dbfs)) + " ";
  }
  return "<polyline class=\"trace\" fill=\"none\" stroke=\"" + trace.colour +
         "\" stroke-width=\"1.2\" points=\"" + points + "\"/>\n";
}

// Lines at the markers, with their labels set in rows above the frame and joined to them.
std::string markers(std::vector<PlotMarker> list) {
  // The list is a copy, so sorting it leaves the caller's order alone; rows are packed from left
  // to right.
  std::sort(list.begin(), list.end(), [](const PlotMarker& a, const PlotMarker& b) {
    return a.frequency_hz < b.frequency_hz;
  });
  // Each row's right end (plus a 6 px gap) of the last label placed in it; -1e9 marks an empty
  // row.
  std::vector<double> row_end(label_rows, -1e9);
  std::string out;
  for (const PlotMarker& m : list) {
    if (m.frequency_hz < 0 || m.frequency_hz > plot_top_frequency_hz) continue;
    const double x = x_of(m.frequency_hz);
    // Width is estimated from the label's byte count, e.g. "pilot" is 5 × 6.2 = 31 px wide, half
    // 15.5.
    const double half_width = 0.5 * label_char_px * static_cast<double>(m.label.size());
    // Keeps the label 2 px inside the page, so the label centre can differ from the marker's x;
    // the leader line then bends.
    const double centre = std::clamp(x, half_width + 2, width_px - half_width - 2);
    // The first row whose last label ends left of this label's left edge; when all four rows are
    // taken, the last row is used even if the labels overlap.
    int row = 0;
    while (row + 1 < label_rows && row_end[row] > centre - half_width) ++row;
    row_end[row] = centre + half_width + 6;
    // Rows sit at 46, 59, 72 and 85 px, all above the frame's top at 100.
    const double y = first_label_row_px + label_row_px * row;
    out += "<text x=\"" + svg_number(centre) + "\" y=\"" + svg_number(y) +
           "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"11\" "
           "fill=\"#c03030\">" +
           svg_escaped(m.label) + "</text>\n";
    // Dashed leader from just below the label to the marker's x at the frame top, then straight
    // down to the frame bottom.
    out +=
        "<polyline fill=\"none\" stroke=\"#c03030\" stroke-width=\"1\" "
        "stroke-dasharray=\"4 3\" points=\"" +
        svg_number(centre) + "," + svg_number(y + 3) + " " + svg_number(x) + "," +
        svg_number(top_px) + " " + svg_number(x) + "," + svg_number(bottom_px) + "\"/>\n";
  }
  return out;
}

// Labels are right-aligned and placed from right_px leftwards in reverse order, so the first trace
// ends up leftmost; each step moves left by 7 px per byte plus 12 px.
std::string legend(const std::vector<PlotTrace>& traces) {
  std::string out;
  const double y = 22;
  double x = right_px;
  for (auto trace = traces.rbegin(); trace != traces.rend(); ++trace) {
    out += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) +
           "\" text-anchor=\"end\" font-family=\"sans-serif\" font-size=\"12\" fill=\"" +
           trace->colour + "\">" + svg_escaped(trace->label) + "</text>\n";
    x -= 12.0 + 7.0 * static_cast<double>(trace->label.size());
  }
  return out;
}

}  // namespace

// The title shares baseline 22 with the legend: the title at the left edge of the frame, the
// legend ending at its right edge.
std::string render_spectrum_svg(const SpectrumPlot& plot) {
  std::string out = svg_document_start(width_px, height_px);
  out += "<text x=\"" + svg_number(left_px) + "\" y=\"22\" font-family=\"sans-serif\" " +
         "font-size=\"14\" fill=\"#111\">" + svg_escaped(plot.title) + "</text>\n";
  out += grid();
  for (const PlotTrace& trace : plot.traces) {
    // trace_path needs a spectrum with bins, so other traces are skipped here but still get a
    // legend entry.
    if (trace.spectrum != nullptr && !trace.spectrum->amplitude.empty()) out += trace_path(trace);
  }
  out += markers(plot.markers);
  out += legend(plot.traces);
  return out + "</svg>\n";
}

}  // namespace mpxcheck
