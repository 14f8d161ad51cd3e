// The separation picture: valid XML, renders, and puts each measured point where it belongs.
#include "reporting/separation_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "test_support.h"

namespace mpxcheck {

namespace {

struct Dot {
  double x = 0;
  double y = 0;
};

// The dots of one direction's group, in drawing order.
std::vector<Dot> dots(const std::string& svg, const std::string& group) {
  std::vector<Dot> found;
  // The full opening tag with its closing quote is matched, so "left-to-right" does not find the
  // "left-to-right column-1" group. A missing group yields no dots.
  const auto begin = svg.find("<g class=\"" + group + "\">");
  if (begin == std::string::npos) return found;
  // The slice ends at the first "</g>" after the opening tag.
  const std::string part = svg.substr(begin, svg.find("</g>", begin) - begin);
  // This only picks up circles whose cx attribute comes directly before cy.
  const std::regex circle("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(part.begin(), part.end(), circle);
       it != std::sregex_iterator(); ++it) {
    found.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  }
  return found;
}

TEST(SeparationPlot, PointsSitOnALogarithmicFrequencyAxis) {
  SeparationPlot plot;
  // The angle brackets and ampersand check that the title is XML-escaped, as asserted at the end
  // of this test.
  plot.title = "chain <A> & B";
  // Given out of order: the line is drawn from low to high frequency.
  plot.sources = {{"", {{1000, 45}, {100, 30}, {10000, 52}}, {{50, 12}}}};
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
  // y grows downward, so 30 dB on a 0..60 dB axis lies halfway up, at bottom - 30 * db_px.
  EXPECT_NEAR(left[0].y, separation_plot_bottom_px - 30 * db_px, 0.1);
  EXPECT_NEAR(left[2].y, separation_plot_bottom_px - 52 * db_px, 0.1);
  EXPECT_NE(svg.find("class=\"floor\""), std::string::npos);
  EXPECT_NE(svg.find("chain &lt;A&gt; &amp; B"), std::string::npos);
}

TEST(SeparationPlot, AxisGrowsWithTheData) {
  SeparationPlot plot;
  // Both 5 Hz and 131.7 dB fall outside the default 10 Hz and 60 dB bounds, which forces the wider
  // 1 Hz..100 kHz, 0..140 dB axis asserted below.
  plot.sources = {{"", {{5, 131.7}, {40000, 80}}, {}}};
  const std::string svg = render_separation_svg(plot);
  const std::vector<Dot> left = dots(svg, "left-to-right");
  ASSERT_EQ(left.size(), 2u);
  // 1 Hz to 100 kHz, 0 to 140 dB.
  const double decade_px = (separation_plot_right_px - separation_plot_left_px) / 5;
  EXPECT_NEAR(left[0].x, separation_plot_left_px + decade_px * std::log10(5.0), 0.1);
  const double db_px = (separation_plot_bottom_px - separation_plot_top_px) / 140;
  EXPECT_NEAR(left[0].y, separation_plot_bottom_px - 131.7 * db_px, 0.1);
  // The empty right-to-left list is expected to give no circles, whether its group is drawn or
  // not.
  EXPECT_EQ(dots(svg, "right-to-left").size(), 0u);
}

// Two takes: each direction of each take is its own group at its own points, in the take's
// colour, and the legend below the axes names both takes.
TEST(SeparationPlot, SeveralSourcesEachDrawnAndNamed) {
  SeparationPlot plot;
  // The second name carries markup characters so that its legend text shows escaping.
  plot.sources = {{"before.wav", {{1000, 29.7}}, {{1000, 29.5}}},
                  {"after.wav & <b>", {{1000, 43.9}, {10000, 30}}, {}}};
  const std::string svg = render_separation_svg(plot);
  const double db_px = (separation_plot_bottom_px - separation_plot_top_px) / 60;
  const struct {
    const char* group;
    std::vector<double> separations_db;
  } expected[] = {{"left-to-right column-1", {29.7}},
                  {"right-to-left column-1", {29.5}},
                  {"left-to-right column-2", {43.9, 30}},
                  {"right-to-left column-2", {}}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.group);
    const std::vector<Dot> found = dots(svg, e.group);
    ASSERT_EQ(found.size(), e.separations_db.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].y, separation_plot_bottom_px - e.separations_db[i] * db_px, 0.1);
    }
  }
  // The one-source groups are not drawn besides.
  EXPECT_EQ(svg.find("<g class=\"left-to-right\">"), std::string::npos);
  EXPECT_NE(svg.find(">before.wav (solid: left to right, dashed: right to left)<"),
            std::string::npos);
  EXPECT_NE(svg.find(">after.wav &amp; &lt;b&gt; (solid"), std::string::npos);
  // The second source's strokes differ in colour from the first's.
  const auto colour_of = [&](const std::string& group) {
    const auto at = svg.find("<g class=\"" + group + "\">");
    const auto stroke = svg.find("stroke=\"", at);
    // This compares the 16 characters starting at the first stroke attribute after the group's
    // opening tag.
    return svg.substr(stroke, 16);
  };
  EXPECT_NE(colour_of("left-to-right column-1"), colour_of("left-to-right column-2"));
}

TEST(SeparationPlot, IsValidAndRenders) {
  if (xmllint_exe.empty() || rsvg_convert_exe.empty()) {
    GTEST_SKIP() << "xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) missing";
  }
  ScratchDir scratch;
  SeparationPlot plot;
  plot.title = "separation & more";
  plot.sources = {{"", {{50, 40}, {1000, 52}, {15000, 33}}, {{50, 41}, {1000, 50}, {15000, 30}}}};
  plot.floor_db = 35;
  // The copy keeps the title and the floor, so only the sources differ between the two passes. The
  // last take has a right-to-left point only.
  SeparationPlot takes = plot;
  takes.sources = {{"rec.wav from 0.250 s", {{50, 40}}, {{50, 41}}},
                   {"rec.wav from 9.250 s", {{50, 50}}, {}},
                   {"other & <more>.wav", {}, {{1000, 20}}}};
  for (const SeparationPlot* drawn : {&plot, &takes}) {
    SCOPED_TRACE(drawn->sources.size());
    // Both passes write to the same paths, so the second pass overwrites the first pass's files.
    const auto svg = scratch / "separation.svg";
    const auto png = scratch / "separation.png";
    std::ofstream(svg, std::ios::binary) << render_separation_svg(*drawn);
    // With --noout, xmllint only parses the file, and a nonzero exit means it is not well-formed
    // XML.
    const RunResult lint = run_program({xmllint_exe, "--noout", svg.string()}, scratch);
    EXPECT_EQ(lint.exit_status, 0) << lint.err;
    const RunResult render =
        run_program({rsvg_convert_exe, "-o", png.string(), svg.string()}, scratch);
    EXPECT_EQ(render.exit_status, 0) << render.err;
    // These are the eight bytes of the PNG signature, so rsvg-convert really wrote an image.
    EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  }
}

}  // namespace

}  // namespace mpxcheck
