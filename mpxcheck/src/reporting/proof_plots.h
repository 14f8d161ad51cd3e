// The proof of performance's pictures, as SVG elements to go inline in the HTML page: figures
// against frequency on a logarithmic axis, and the spectrum of the decoded reference tone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/dsp/spectrum.h"
#include "analysis/proof/proof.h"

namespace mpxcheck {

struct ChartPoint {
  double frequency_hz = 0;
  double value = 0;
};

struct ChartSeries {
  std::string label;
  std::string colour;
  std::string dash;  // SVG stroke-dasharray, so the lines differ in print too; empty: solid
  // Each point as a filled dot, or as an open square around it, so that two sides measuring
  // alike still show both, in colour and in black and white.
  bool open_squares = false;
  std::vector<ChartPoint> points;
};

// A horizontal line: a limit.
struct ChartLimit {
  double value = 0;
  std::string label;
};

struct FrequencyChart {
  std::string title;
  std::string unit;  // of the vertical axis: "dB"
  std::vector<ChartSeries> series;
  std::vector<ChartLimit> limits;
};

// 20 Hz to 20 kHz across, the values (and limits) with a margin up the page; an <svg> element
// that scales to the width of the page.
std::string frequency_chart_svg(const FrequencyChart& chart);

// The decoded audio's spectrum in dBFS from 20 Hz to 20 kHz, its tone and the top of the audio
// band (15 kHz) marked; drawn only up to 15 kHz, so that the pilot and the subcarrier's
// products above it, which a receiver's low-pass removes, never look like audio.
std::string tone_spectrum_svg(const std::string& title, const Spectrum& spectrum, double tone_hz);

// The page's pictures under "Against frequency": the response, THD+N (in dB of the whole band) and
// separation of each side with their limits, and the decoded reference tone's spectrum when it
// was measured (not empty).
std::string proof_charts_html(const Proof& proof, const ProofLimits& limits,
                              std::optional<double> min_separation_db,
                              const Spectrum& reference_spectrum, double reference_tone_hz);

}  // namespace mpxcheck
