// Separation against frequency, one line per direction, as an SVG drawing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mpxcheck {

struct SeparationPoint {
  double frequency_hz = 0;
  double separation_db = 0;
};

// The points of one file or take.
struct SeparationSource {
  std::string label;                           // for the legend; empty when there is one source
  std::vector<SeparationPoint> left_to_right;  // tones in the left channel
  std::vector<SeparationPoint> right_to_left;
};

struct SeparationPlot {
  std::string title;
  std::vector<SeparationSource> sources;
  std::optional<double> floor_db;  // --min-separation, drawn as a dashed line
};

// The frequency axis is logarithmic and spans whole decades around the points, at least
// 20 Hz to 20 kHz; the separation axis runs from 0 dB up to the next 10 dB above the largest
// point (at least 60 dB). Points are joined in order of frequency and marked with dots. One
// source draws left to right in blue and right to left in orange; several draw each in a colour
// of its own, left to right solid and right to left dashed, named in a legend below the axes.
inline constexpr double separation_plot_lowest_hz = 20.0;
inline constexpr double separation_plot_highest_hz = 20000.0;
inline constexpr double separation_plot_least_top_db = 60.0;
// The frame inside the drawing, in SVG pixels.
inline constexpr double separation_plot_left_px = 70;
inline constexpr double separation_plot_right_px = 730;
inline constexpr double separation_plot_top_px = 50;
inline constexpr double separation_plot_bottom_px = 420;
std::string render_separation_svg(const SeparationPlot& plot);

}  // namespace mpxcheck
