// The separation picture: valid XML, renders, and puts each measured point where it belongs.
#include "reporting/separation_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "test_support.h"

namespace {

struct Dot {
  double x = 0;
  double y = 0;
};

// The dots of one direction's group, in drawing order.
std::vector<Dot> dots(const std::string& svg, const std::string& group) {
  std::vector<Dot> found;
  const auto begin = svg.find("<g class=\"" + group + "\">");
  if (begin == std::string::npos) return found;
  const std::string part = svg.substr(begin, svg.find("</g>", begin) - begin);
  const std::regex circle("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(part.begin(), part.end(), circle);
       it != std::sregex_iterator(); ++it) {
    found.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  }
  return found;
}

TEST(SeparationPlot, PointsSitOnALogarithmicFrequencyAxis) {
  SeparationPlot plot;
  plot.title = "chain <A> & B";
  // Given out of order: the line is drawn from low to high frequency.
  plot.left_to_right = {{1000, 45}, {100, 30}, {10000, 52}};
  plot.right_to_left = {{50, 12}};
  plot.floor_db = 40;
  const std::string svg = render_separation_svg(plot);

  const std::vector<Dot> left = dots(svg, "left-to-right");
  const std::vector<Dot> right = dots(svg, "right-to-left");
  ASSERT_EQ(left.size(), 3u);
  ASSERT_EQ(right.size(), 1u);
  // Axis: 10 Hz to 100 kHz (whole decades around 20 Hz..20 kHz), 0 to 60 dB.
  const double decade_px = (separation_plot_right_px - separation_plot_left_px) / 4;
  const double db_px = (separation_plot_bottom_px - separation_plot_top_px) / 60;
  EXPECT_NEAR(left[0].x, separation_plot_left_px + decade_px, 0.1);  // 100 Hz
  EXPECT_NEAR(left[1].x - left[0].x, decade_px, 0.1);
  EXPECT_NEAR(left[2].x - left[1].x, decade_px, 0.1);
  EXPECT_NEAR(right[0].x, separation_plot_left_px + decade_px * std::log10(5.0), 0.1);
  EXPECT_NEAR(left[0].y, separation_plot_bottom_px - 30 * db_px, 0.1);
  EXPECT_NEAR(left[2].y, separation_plot_bottom_px - 52 * db_px, 0.1);
  EXPECT_NE(svg.find("class=\"floor\""), std::string::npos);
  EXPECT_NE(svg.find("chain &lt;A&gt; &amp; B"), std::string::npos);
}

TEST(SeparationPlot, AxisGrowsWithTheData) {
  SeparationPlot plot;
  plot.left_to_right = {{5, 131.7}, {40000, 80}};
  const std::string svg = render_separation_svg(plot);
  const std::vector<Dot> left = dots(svg, "left-to-right");
  ASSERT_EQ(left.size(), 2u);
  // 1 Hz to 100 kHz, 0 to 140 dB.
  const double decade_px = (separation_plot_right_px - separation_plot_left_px) / 5;
  EXPECT_NEAR(left[0].x, separation_plot_left_px + decade_px * std::log10(5.0), 0.1);
  const double db_px = (separation_plot_bottom_px - separation_plot_top_px) / 140;
  EXPECT_NEAR(left[0].y, separation_plot_bottom_px - 131.7 * db_px, 0.1);
  EXPECT_EQ(dots(svg, "right-to-left").size(), 0u);
}

TEST(SeparationPlot, IsValidAndRenders) {
  if (xmllint_exe.empty() || rsvg_convert_exe.empty()) {
    GTEST_SKIP() << "xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) missing";
  }
  ScratchDir scratch;
  SeparationPlot plot;
  plot.title = "separation & more";
  plot.left_to_right = {{50, 40}, {1000, 52}, {15000, 33}};
  plot.right_to_left = {{50, 41}, {1000, 50}, {15000, 30}};
  plot.floor_db = 35;
  const auto svg = scratch / "separation.svg";
  const auto png = scratch / "separation.png";
  std::ofstream(svg, std::ios::binary) << render_separation_svg(plot);
  const RunResult lint = run_program({xmllint_exe, "--noout", svg.string()}, scratch);
  EXPECT_EQ(lint.exit_status, 0) << lint.err;
  const RunResult render =
      run_program({rsvg_convert_exe, "-o", png.string(), svg.string()}, scratch);
  EXPECT_EQ(render.exit_status, 0) << render.err;
  EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
