/*
 * Draws the proof-of-performance charts as self-contained SVG strings and wraps them in HTML
 * figures. Every chart shares one frame and a logarithmic 20 Hz to 20 kHz frequency axis, built by
 * start, frequency_axis and x_of_log. frequency_chart_svg fits a vertical range to its series and
 * limits, then draws the lines, markers and a legend. tone_spectrum_svg uses a fixed dBFS scale
 * and reduces a spectrum to one point per unit column up to 15 kHz. proof_charts_html builds the
 * response, THD+N and separation charts from the proof's points through two_sides, and adds the
 * tone spectrum when one was measured.
 */
#include "reporting/proof_plots.h"

#include <algorithm>
#include <cmath>

#include "reporting/chart_kit.h"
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
// The bottom of the spectrum chart's scale; lower levels are drawn on the bottom edge.
constexpr double spectrum_floor_dbfs = -180;
// The top of the broadcast audio band: a receiver's low-pass removes the pilot above it.
constexpr double audio_band_top_hz = 15000;
// The shaded band from 15 kHz to the right edge needs the band top inside the axis, and this
// checks that at compile time.
static_assert(audio_band_top_hz < highest_hz);
constexpr ChartBox box{left, right, top, bottom};
constexpr const char* grid_stroke = " stroke=\"#ddd\"";

// Opens the svg element with its viewBox, a title for accessibility, a white background, the
// visible title and the frame. The caller appends the content and the closing tag.
std::string start(const std::string& title) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + svg_number(width) + " " +
         svg_number(height) + "\" role=\"img\"><title>" + svg_escaped(title) +
         "</title><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>" + "<text x=\"" +
         svg_number(left) + "\" y=\"20\" font-size=\"14\">" + svg_escaped(title) + "</text>" +
         svg_frame(box, "#444");
}

std::string text_at(double x, double y, const std::string& text, const char* anchor) {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) +
         "\" font-size=\"11\" text-anchor=\"" + anchor + "\">" + svg_escaped(text) + "</text>";
}

double x_of_log(double hz) {
  // Frequencies outside 20 Hz to 20 kHz are clamped to the edges. The position is log(hz/20) over
  // log(1000), the axis's ratio, so 632 Hz sits about halfway, at x 382.
  const double share = std::log(std::clamp(hz, lowest_hz, highest_hz) / lowest_hz) /
                       std::log(highest_hz / lowest_hz);
  return left + share * (right - left);
}

// The frequency axis of every chart on the page: 20 Hz to 20 kHz on a log scale, its grid, labels
// and title.
std::string frequency_axis() {
  std::string svg;
  for (const double hz :
       {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
    svg += svg_line(x_of_log(hz), top, x_of_log(hz), bottom, grid_stroke);
    // Labels from 1 kHz up are written in thousands, so 2000 shows as 2k.
    svg += text_at(x_of_log(hz), bottom + 14,
                   hz >= 1000 ? format_text("%gk", hz / 1000) : format_text("%g", hz), "middle");
  }
  return svg + text_at((left + right) / 2, bottom + 30, "frequency (Hz)", "middle");
}

// Builds the left and right series from two optional members of each point, chosen by pointer to
// member. Points with no value are skipped, so a series can have fewer points than the proof. The
// right series is dashed and drawn with open squares.
std::vector<ChartSeries> two_sides(const Proof& proof, std::optional<double> ProofPoint::*left,
                                   std::optional<double> ProofPoint::*right, bool as_db_of_percent,
                                   const char* left_label, const char* right_label) {
  ChartSeries l{left_label, "#1f5fbf", "", false, {}};
  ChartSeries r{right_label, "#c05000", "6 3", true, {}};
  const auto value = [as_db_of_percent](double v) {
    // Converts a percentage to dB relative to 100 %: 1 % gives -40 dB and 0.1 % gives -60 dB. The
    // 1e-12 floor puts zero or negative values at -240 dB instead of -inf.
    return as_db_of_percent ? 20 * std::log10(std::max(v / 100, 1e-12)) : v;
  };
  for (const ProofPoint& p : proof.points) {
    if (p.*left) l.points.push_back({p.frequency_hz, value(*(p.*left))});
    if (p.*right) r.points.push_back({p.frequency_hz, value(*(p.*right))});
  }
  return {l, r};
}

// A measured point: a filled dot, or an open square of the series' colour around it.
std::string marker(const ChartSeries& series, double x, double y) {
  if (!series.open_squares) return svg_dot(x, y, 3, series.colour);
  constexpr double half_px = 4.5;
  return "<rect x=\"" + svg_number(x - half_px) + "\" y=\"" + svg_number(y - half_px) +
         "\" width=\"" + svg_number(2 * half_px) + "\" height=\"" + svg_number(2 * half_px) +
         "\" fill=\"none\" stroke=\"" + series.colour + "\" stroke-width=\"1.2\"/>";
}

}  // namespace

std::string frequency_chart_svg(const FrequencyChart& chart) {
  double low = 0;
  double high = 0;
  bool any = false;
  // The first value sets both bounds; later ones only widen them.
  const auto take = [&](double v) {
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  };
  for (const ChartSeries& s : chart.series) {
    for (const ChartPoint& p : s.points) take(p.value);
  }
  for (const ChartLimit& limit : chart.limits) take(limit.value);
  // With no values at all, the range is built around 0.
  if (!any) take(0);
  // The range is padded by a tenth of its span, at least 0.5, then both ends are rounded outward
  // to the grid step: values from -1 to 1 become -1.2 to 1.2 before rounding.
  const double margin = std::max(0.1 * (high - low), 0.5);
  low -= margin;
  high += margin;
  const double step = nice_grid_step(high - low, 6);
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  // Linear: low lands on the bottom edge and high on the top edge.
  const auto y_of = [&](double v) { return bottom - (v - low) / (high - low) * (bottom - top); };
  std::string svg = start(chart.title);
  // The half-step slack keeps the top grid line when repeated additions land just above high.
  for (double v = low; v <= high + step / 2; v += step) {
    svg += svg_line(left, y_of(v), right, y_of(v), grid_stroke);
    svg += text_at(left - 4, y_of(v) + 4, format_text("%g %s", v, chart.unit.c_str()), "end");
  }
  svg += frequency_axis();
  // Limits are emitted before the series, so the data lines are painted over them.
  for (const ChartLimit& limit : chart.limits) {
    svg += svg_line(left, y_of(limit.value), right, y_of(limit.value),
                    " stroke=\"#c00\" stroke-dasharray=\"6 3\"");
    svg += text_at(right - 4, y_of(limit.value) - 4, limit.label, "end");
  }
  // Legend entries run left to right along the top of the frame. Each one advances by 40 units
  // plus 7 per label byte, an estimate of the text's width.
  double legend_x = left + 8;
  for (const ChartSeries& s : chart.series) {
    std::string points;
    for (const ChartPoint& p : s.points) {
      points += svg_xy(x_of_log(p.frequency_hz), y_of(p.value)) + " ";
      // Each marker is emitted straight away but the polyline only after the loop, so the line is
      // painted over its own markers.
      svg += marker(s, x_of_log(p.frequency_hz), y_of(p.value));
    }
    const std::string dash = s.dash.empty() ? "" : " stroke-dasharray=\"" + s.dash + "\"";
    svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + s.colour +
           "\" stroke-width=\"1.5\"" + dash + "/>";
    svg += svg_line(legend_x, top + 12, legend_x + 24, top + 12,
                    " stroke=\"" + s.colour + "\" stroke-width=\"1.5\"" + dash);
    svg += marker(s, legend_x + 12, top + 12);
    svg += text_at(legend_x + 28, top + 16, s.label, "start");
    legend_x += 40 + 7.0 * static_cast<double>(s.label.size());
  }
  return svg + "</svg>";
}

std::string tone_spectrum_svg(const std::string& title, const Spectrum& spectrum, double tone_hz) {
  const auto y_of = [](double dbfs) {
    // 0 dBFS maps to the top edge and -180 dBFS to the bottom, linearly; -90 dBFS falls halfway,
    // at y 146.
    return top + std::clamp(dbfs, spectrum_floor_dbfs, 0.0) / spectrum_floor_dbfs * (bottom - top);
  };
  std::string svg = start(title);
  // A grid line every 20 dB from 0 down to the floor, ten lines in all.
  for (double db = 0; db >= spectrum_floor_dbfs; db -= 20) {
    svg += svg_line(left, y_of(db), right, y_of(db), grid_stroke);
    svg += text_at(left - 4, y_of(db) + 4, format_text("%g dBFS", db), "end");
  }
  svg += frequency_axis();
  // Above the audio band: shaded, not drawn.
  const double band_top_x = x_of_log(audio_band_top_hz);
  svg += "<rect x=\"" + svg_number(band_top_x) + "\" y=\"" + svg_number(top) + "\" width=\"" +
         svg_number(right - band_top_x) + "\" height=\"" + svg_number(bottom - top) +
         "\" fill=\"#eee\"/>";
  svg += svg_line(band_top_x, top, band_top_x, bottom, " stroke=\"#444\"");
  svg += text_at(band_top_x - 4, top + 14, "15 kHz", "end");
  svg += text_at((band_top_x + right) / 2, top + 30, "not audio", "middle");
  svg += svg_line(x_of_log(tone_hz), top, x_of_log(tone_hz), bottom,
                  " stroke=\"#c00\" stroke-dasharray=\"4 3\"");
  // One point per column of the frame: the strongest bin it covers (the nearest where a column
  // is narrower than a bin), so no line is lost.
  std::string points;
  // One column per unit from the left edge to the 15 kHz line, about 609. Truncation drops any
  // partial last column.
  const auto columns = static_cast<std::size_t>(band_top_x - left);
  const auto hz_at = [](double x) {
    return lowest_hz * std::pow(highest_hz / lowest_hz, (x - left) / (right - left));
  };
  // A zero or negative bin width leaves the trace empty instead of dividing by it.
  for (std::size_t c = 0; c < columns && spectrum.bin_hz > 0; ++c) {
    const double from_hz = hz_at(left + static_cast<double>(c));
    const double to_hz = hz_at(left + static_cast<double>(c + 1));
    // first rounds the column's start to the nearest bin. last truncates its end, is kept at least
    // one past first and is capped at the spectrum's size. With 10 Hz bins, a column from 20.00 to
    // 20.22 Hz reads only bin 2, and one from 14000 to 14150 Hz reads bins 1400 to 1414. Columns
    // past the spectrum's end read no bin.
    const auto first = static_cast<std::size_t>(std::lround(from_hz / spectrum.bin_hz));
    const auto last =
        std::min(spectrum.amplitude.size(),
                 std::max(first + 1, static_cast<std::size_t>(to_hz / spectrum.bin_hz)));
    double strongest = 0;
    for (std::size_t k = first; k < last; ++k)
      strongest = std::max(strongest, spectrum.amplitude[k]);
    // The amplitude is taken in dBFS. A column with no bin read, or only zero amplitude, hits the
    // 1e-12 floor and is clamped to the bottom edge.
    const double dbfs = 20 * std::log10(std::max(strongest, 1e-12));
    // Each point sits at the middle of its column.
    points += svg_xy(left + static_cast<double>(c) + 0.5, y_of(dbfs)) + " ";
  }
  return svg + "<polyline points=\"" + points +
         "\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1\"/></svg>";
}

std::string proof_charts_html(const Proof& proof, const ProofLimits& limits,
                              std::optional<double> min_separation_db,
                              const Spectrum& reference_spectrum, double reference_tone_hz) {
  FrequencyChart response{
      "Frequency response against " + format_text("%.0f Hz", proof.reference_hz),
      "dB",
      two_sides(proof, &ProofPoint::left_response_db, &ProofPoint::right_response_db, false, "left",
                "right"),
      {}};
  if (limits.response_tolerance_db) {
    const double t = *limits.response_tolerance_db;
    // A tolerance of t draws lines at +t and -t dB.
    response.limits = {{t, format_text("+%g dB", t)}, {-t, format_text("-%g dB", t)}};
  }
  FrequencyChart thd{"THD+N (dB of the whole band)",
                     "dB",
                     two_sides(proof, &ProofPoint::left_thd_n_percent,
                               &ProofPoint::right_thd_n_percent, true, "left", "right"),
                     {}};
  if (limits.max_thd_n_percent) {
    // The limit goes through the same percent-to-dB rule as the series, so a 1 % limit lies at -40
    // dB.
    const double limit_db = 20 * std::log10(std::max(*limits.max_thd_n_percent / 100, 1e-12));
    thd.limits = {{limit_db, format_text("%g %%", *limits.max_thd_n_percent)}};
  }
  FrequencyChart separation{
      "Stereo separation",
      "dB",
      two_sides(proof, &ProofPoint::left_to_right_separation_db,
                &ProofPoint::right_to_left_separation_db, false, "left to right", "right to left"),
      {}};
  if (min_separation_db) {
    separation.limits = {{*min_separation_db, format_text("%g dB", *min_separation_db)}};
  }
  std::string html = "<h2>Against frequency</h2>\n";
  for (const FrequencyChart* chart : {&response, &thd, &separation}) {
    html += "<figure>" + frequency_chart_svg(*chart) + "</figure>\n";
  }
  // An empty amplitude array means no reference tone was measured, and that figure is left out.
  if (!reference_spectrum.amplitude.empty()) {
    html +=
        "<figure>" +
        tone_spectrum_svg("Decoded reference tone, " + format_text("%.1f Hz", reference_tone_hz) +
                              " (Hann window, averaged)",
                          reference_spectrum, reference_tone_hz) +
        "</figure>\n";
  }
  return html;
}

}  // namespace mpxcheck
