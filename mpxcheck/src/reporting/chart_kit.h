// The pieces every chart is drawn from: its frame, the map from values to pixels, the grid with
// its labels, and the SVG elements of traces, dots and labels, each written one way for all.
#pragma once

#include <string>
#include <vector>

namespace mpxcheck {

// Where the axes stand in the drawing, in SVG pixels.
struct ChartBox {
  double left_px = 0;
  double right_px = 0;
  double top_px = 0;
  double bottom_px = 0;
};

// A straight map from values to pixels: `low` lands on `low_px`, `high` on `high_px`. Clamped,
// a value outside the range lands on the edge it passed.
struct ChartScale {
  double low = 0;
  double high = 1;
  double low_px = 0;
  double high_px = 1;
  bool clamped = false;

  double px(double value) const;
};

// A grid step of 1, 2 or 5 times a power of ten giving about `divisions` steps over `span`.
double nice_grid_step(double span, int divisions);

// "x,y": a point of a polyline's points, to a tenth of a pixel.
std::string svg_xy(double x, double y);

// ` font-family="sans-serif" font-size="12" fill="#333"`: the font of a label, as attributes.
std::string svg_font(int size_px, const std::string& colour);

// <line x1=".." y1=".." x2=".." y2=".."ATTRIBUTES/>; the attributes start with a space.
std::string svg_line(double x1, double y1, double x2, double y2,
                     const std::string& attributes = "");

// <text x=".." y=".." text-anchor="ANCHOR"ATTRIBUTES>content</text>, the content escaped.
std::string svg_label(double x, double y, const std::string& anchor, const std::string& content,
                      const std::string& attributes = "");

// A chart's title above its frame; `y_px` a whole pixel.
std::string svg_title(double x, int y_px, const std::string& title);

// The frame around the axes: <rect ... fill="none" stroke="STROKE"/>.
std::string svg_frame(const ChartBox& box, const std::string& stroke);

// How a line is drawn: class (empty: none), colour, width in pixels and dashes (empty: solid).
struct ChartStroke {
  std::string css_class;
  std::string colour;
  double width_px = 1;
  std::string dashes;
};

// <polyline fill="none" ... points="POINTS"/> in the stroke.
std::string svg_polyline(const ChartStroke& stroke, const std::string& points);

// A filled dot marking a measured point.
std::string svg_dot(double x, double y, double radius_px, const std::string& colour);

// A grid line of the axes, at `at_px` across the other axis, with its label (empty: none) and
// attributes of its own (a stronger stroke for a decade), starting with a space.
struct ChartTick {
  double at_px = 0;
  std::string label;
  std::string line_attributes;
};

// The axes of a chart in a file of its own: grid lines, tick labels (x below the frame, y left
// of it), the axis titles and the frame, one element a line.
struct ChartAxes {
  ChartBox box;
  std::string grid_colour = "#d0d0d0";
  std::vector<ChartTick> x_ticks;
  std::vector<ChartTick> y_ticks;
  std::string x_title;  // empty: none (a chart of several panels names time once)
  double x_title_below_px = 36;
  std::string y_title;  // turned to read upwards
  double y_title_x_px = 18;
  // Each label with its font rather than the labels in a group that sets it.
  bool font_on_each_label = false;
};

std::string chart_axes_svg(const ChartAxes& axes);

}  // namespace mpxcheck
