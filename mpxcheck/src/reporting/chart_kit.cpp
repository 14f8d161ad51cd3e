/*
 * Writes chart pieces as SVG text: ChartScale::px maps values to pixels, nice_grid_step picks a
 * grid spacing, and each svg_* helper returns one element as a string, with numbers passed through
 * svg_number and text through svg_escaped. chart_axes_svg builds a chart's axes from these helpers
 * in a fixed order: a group of grid lines, then the tick labels and axis titles, then the frame.
 * No state is kept between calls, and each function returns a new string.
 */
#include "reporting/chart_kit.h"

#include <algorithm>
#include <cmath>

#include "reporting/svg_text.h"
#include "text_format.h"

namespace mpxcheck {

double ChartScale::px(double value) const {
  // std::min and std::max let the clamp work when low is above high, as on a y axis where a higher
  // value sits at a smaller pixel. Example: low 0, high 10, low_px 300, high_px 100; value 5 gives
  // 300 + (-200)(5/10) = 200, and with clamping on, 12 lands on 100.
  const double v = clamped ? std::clamp(value, std::min(low, high), std::max(low, high)) : value;
  return low_px + (high_px - low_px) * (v - low) / (high - low);
}

double nice_grid_step(double span, int divisions) {
  // The 1e-9 floor keeps rough positive, so log10 stays finite for a zero span. Example: a span of
  // 73 over 5 divisions gives rough 14.6 and decade 10; 1×10 falls short, so 2×10 = 20 is
  // returned.
  const double rough = std::max(span, 1e-9) / divisions;
  const double decade = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * decade >= rough) return factor * decade;
  }
  // Reached when rough is above five times its decade: rough 7.3 (decade 1) gives 10.
  return 10.0 * decade;
}

std::string svg_xy(double x, double y) { return svg_number(x) + "," + svg_number(y); }

std::string svg_font(int size_px, const std::string& colour) {
  return " font-family=\"sans-serif\" font-size=\"" + std::to_string(size_px) + "\" fill=\"" +
         colour + "\"";
}

std::string svg_line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" +
         svg_number(x2) + "\" y2=\"" + svg_number(y2) + "\"" + attributes + "/>";
}

std::string svg_label(double x, double y, const std::string& anchor, const std::string& content,
                      const std::string& attributes) {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"" + anchor +
         "\"" + attributes + ">" + svg_escaped(content) + "</text>";
}

std::string svg_title(double x, int y_px, const std::string& title) {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + std::to_string(y_px) + "\"" +
         svg_font(14, "#111") + ">" + svg_escaped(title) + "</text>";
}

std::string svg_frame(const ChartBox& box, const std::string& stroke) {
  return "<rect x=\"" + svg_number(box.left_px) + "\" y=\"" + svg_number(box.top_px) +
         "\" width=\"" + svg_number(box.right_px - box.left_px) + "\" height=\"" +
         svg_number(box.bottom_px - box.top_px) + "\" fill=\"none\" stroke=\"" + stroke + "\"/>";
}

std::string svg_polyline(const ChartStroke& stroke, const std::string& points) {
  // The class and stroke-dasharray attributes are written only when non-empty; the width goes
  // through %g, so 1.5 prints as 1.5 and 2 as 2.
  return "<polyline" + (stroke.css_class.empty() ? "" : " class=\"" + stroke.css_class + "\"") +
         " fill=\"none\" stroke=\"" + stroke.colour + "\" stroke-width=\"" +
         format_text("%g", stroke.width_px) + "\"" +
         (stroke.dashes.empty() ? "" : " stroke-dasharray=\"" + stroke.dashes + "\"") +
         " points=\"" + points + "\"/>";
}

std::string svg_dot(double x, double y, double radius_px, const std::string& colour) {
  return "<circle cx=\"" + svg_number(x) + "\" cy=\"" + svg_number(y) + "\" r=\"" +
         format_text("%g", radius_px) + "\" fill=\"" + colour + "\"/>";
}

std::string chart_axes_svg(const ChartAxes& axes) {
  const ChartBox& box = axes.box;
  // All grid lines share this group's stroke. x ticks span the frame's full height and y ticks its
  // full width, and each tick's own attributes follow on its line.
  std::string out = "<g stroke=\"" + axes.grid_colour + "\" stroke-width=\"1\">\n";
  for (const ChartTick& tick : axes.x_ticks) {
    out += svg_line(tick.at_px, box.top_px, tick.at_px, box.bottom_px, tick.line_attributes) + "\n";
  }
  for (const ChartTick& tick : axes.y_ticks) {
    out += svg_line(box.left_px, tick.at_px, box.right_px, tick.at_px, tick.line_attributes) + "\n";
  }
  out += "</g>\n";
  const std::string font = svg_font(12, "#333");
  // With a shared font the labels carry no font of their own and sit in a group opened here. That
  // group stays open through the y title and is closed only in the else branch below.
  const std::string each = axes.font_on_each_label ? font : "";
  if (!axes.font_on_each_label) out += "<g" + font + ">\n";
  for (const ChartTick& tick : axes.x_ticks) {
    if (!tick.label.empty()) {
      // x labels sit 16 px below the frame, centred on their tick. y labels end 6 px left of the
      // frame and 4 px below their tick, so the text roughly centres on the line. A tick with an
      // empty label gets its grid line only.
      out += svg_label(tick.at_px, box.bottom_px + 16, "middle", tick.label, each) + "\n";
    }
  }
  for (const ChartTick& tick : axes.y_ticks) {
    if (!tick.label.empty()) {
      out += svg_label(box.left_px - 6, tick.at_px + 4, "end", tick.label, each) + "\n";
    }
  }
  if (!axes.x_title.empty()) {
    out += svg_label(0.5 * (box.left_px + box.right_px), box.bottom_px + axes.x_title_below_px,
                     "middle", axes.x_title, each) +
           "\n";
  }
  // The y title turned about its own middle, left of the tick labels.
  const double middle_px = 0.5 * (box.top_px + box.bottom_px);
  // The point the title turns about: its x is written with %g and its y with svg_number.
  const std::string turn_about = format_text("%g", axes.y_title_x_px) + " " + svg_number(middle_px);
  if (axes.font_on_each_label) {
    // The title carries its own rotation of -90 degrees about (y_title_x_px, middle), so it reads
    // upward and stays centred on that point.
    out += svg_label(axes.y_title_x_px, middle_px, "middle", axes.y_title,
                     each + " transform=\"rotate(-90 " + turn_about + ")\"") +
           "\n";
  } else {
    // Here the text sits at the origin, is moved to the turning point and is then rotated. It
    // takes its font from the group, whose closing tag follows it.
    out += "<text transform=\"translate(" + turn_about + ") rotate(-90)\" text-anchor=\"middle\">" +
           svg_escaped(axes.y_title) + "</text>\n</g>\n";
  }
  // The frame is drawn last, over the ends of the grid lines.
  return out + svg_frame(box, "#333") + "\n";
}

}  // namespace mpxcheck
