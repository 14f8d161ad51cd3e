#include "analysis/dsp/windowed_span.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/dsp/frequency_search.h"
#include "analysis/dsp/hann_window.h"
#include "portable_loops.h"

namespace mpxcheck {

namespace {

constexpr double rate_hz = 192000;
constexpr double pi = std::numbers::pi;

// A sum of cosines a·cos(2π f t + θ), t in seconds from the middle of the n samples.
struct Cosine {
  double frequency_hz = 0;
  double amplitude = 0;
  double phase_rad = 0;
};

std::vector<double> cosines(std::size_t n, const std::vector<Cosine>& parts) {
  std::vector<double> out(n);
  const double middle = 0.5 * static_cast<double>(n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = (static_cast<double>(i) - middle) / rate_hz;
    for (const Cosine& c : parts) {
      out[i] += c.amplitude * std::cos(2 * pi * c.frequency_hz * t + c.phase_rad);
    }
  }
  return out;
}

TEST(WindowedSpanTest, HannWeightsAreTheWindow) {
  // Lengths around the table's block, odd ones, and the shortest.
  for (const std::size_t n : {1, 2, 3, 511, 512, 513, 1025, 48007}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::size_t next = 0;
    double largest_error = 0;
    double sum = 0;
    double power_sum = 0;  // of the exact weights, squared
    for_each_hann_weight(n, [&](std::size_t i, double w) {
      ASSERT_EQ(i, next++);
      const double s = std::sin(pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
      largest_error = std::max(largest_error, std::abs(w - s * s));
      sum += w;
      power_sum += s * s * s * s;
    });
    EXPECT_EQ(next, n);
    EXPECT_LT(largest_error, 1e-14);
    EXPECT_NEAR(hann_sum(n), sum, 1e-12 * sum);
    EXPECT_NEAR(hann_power_sum(n), power_sum, 1e-12 * power_sum);

    // Applied to samples, in the widest loop and the portable one, into another array and in
    // place: each sample times its weight, to the last bit.
    std::vector<double> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = std::sin(0.37 * static_cast<double>(i)) - 0.2;
    std::vector<double> expected(n);
    for_each_hann_weight(n, [&](std::size_t i, double w) { expected[i] = samples[i] * w; });
    std::vector<double> wide(n);
    apply_hann_window(samples, wide.data());
    EXPECT_EQ(wide, expected);
    std::vector<double> in_place = samples;
    {
      const PortableLoopsOnly only;
      apply_hann_window(in_place, in_place.data());
    }
    EXPECT_EQ(in_place, expected);
  }
}

TEST(WindowedSpanTest, PhasorOfACosineIsItsAmplitudeAndPhase) {
  struct Case {
    std::string name;
    std::size_t samples;
    Cosine tone;
  };
  const std::vector<Case> cases = {
      // A tone on a bin of a one-second stretch.
      {"tone_on_a_bin", 192000, {1000.0, 0.9, 0.3}},
      // The pilot over four seconds, between bins, as a sine.
      {"pilot_between_bins", 768000, {19000.0123, 0.09, -0.5 * pi}},
      // A sideband of the subcarrier over a quarter second.
      {"sideband_short_stretch", 48000, {37123.4, 0.25, 2.9}},
      // A length that fills neither the last block nor the last group of partial sums.
      {"odd_length", 192001, {15000.0, 0.45, -2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowedSpan span = make_windowed_span(cosines(c.samples, {c.tone}), rate_hz);
    const std::complex<double> phasor = phasor_at(span, c.tone.frequency_hz);
    const std::complex<double> expected = std::polar(c.tone.amplitude, c.tone.phase_rad);
    EXPECT_LT(std::abs(phasor - expected), 1e-9 * c.tone.amplitude)
        << "got " << std::abs(phasor) << " at " << std::arg(phasor) << " rad";
  }
}

TEST(WindowedSpanTest, PhasorsInOnePassAreEachOnesPhasor) {
  // The pilot, a tone and one of its sidebands, and a frequency where nothing is.
  const std::vector<Cosine> parts = {
      {19000.0, 0.09, 0.7}, {1000.25, 0.45, -1.2}, {36999.75, 0.225, 2.5}};
  const WindowedSpan span = make_windowed_span(cosines(192001, parts), rate_hz);
  const std::vector<double> frequencies = {19000.0, 1000.25, 36999.75, 5000.0};
  const std::vector<std::complex<double>> phasors = phasors_at(span, frequencies);
  ASSERT_EQ(phasors.size(), frequencies.size());
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    SCOPED_TRACE("at " + std::to_string(frequencies[i]) + " Hz");
    EXPECT_EQ(phasors[i], phasor_at(span, frequencies[i]));
    const std::complex<double> expected =
        i < parts.size() ? std::polar(parts[i].amplitude, parts[i].phase_rad) : 0.0;
    EXPECT_LT(std::abs(phasors[i] - expected), 1e-9);
  }
  EXPECT_TRUE(phasors_at(span, {}).empty());
}

// The phasors and the frequency search run in the processor's widest loops where it has them:
// the portable loops must give the same figures to the last bit, so that a report does not
// depend on the machine it was made on.
TEST(WindowedSpanTest, WideAndPortableLoopsAgree) {
  // A pilot, a tone with sidebands, and noise, over a length that is no multiple of any block.
  std::vector<double> samples =
      cosines(96007, {{19000.01, 0.09, 0.3}, {1234.5678, 0.45, 0.2}, {36765.4522, 0.225, 1.1}});
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] += 1e-3 * std::sin(1e4 * i * i);
  const std::vector<double> frequencies = {19000.01, 1234.5678, 36765.4522, 5000.0};
  const std::vector<LineOffset> lines = {{0.0, 1.0}, {38000.02, -1.0}, {38000.02, 1.0}};
  struct Figures {
    std::vector<std::complex<double>> phasors;
    double tone_hz = 0;
    double pilot_hz = 0;
  };
  const auto measure = [&] {
    const WindowedSpan span = make_windowed_span(samples, rate_hz);
    const LineOffset pilot[] = {{0.0, 1.0}};
    return Figures{phasors_at(span, frequencies),
                   refine_frequency(samples, rate_hz, 1235.9, lines, &span),
                   refine_frequency(samples, rate_hz, 18998.5, pilot)};
  };
  const Figures wide = measure();
  const Figures portable = [&] {
    const PortableLoopsOnly only;
    return measure();
  }();
  EXPECT_EQ(wide.phasors, portable.phasors);
  EXPECT_EQ(wide.tone_hz, portable.tone_hz);
  EXPECT_EQ(wide.pilot_hz, portable.pilot_hz);
  EXPECT_NEAR(wide.tone_hz, 1234.5678, 1e-4);
}

TEST(WindowedSpanTest, RefinedFrequencyIsTheTones) {
  const std::vector<LineOffset> tone_line = {{0.0, 1.0}};
  // The tone itself and its two sidebands around a 38 kHz subcarrier.
  const std::vector<LineOffset> with_sidebands = {{0.0, 1.0}, {38000.0, -1.0}, {38000.0, 1.0}};
  struct Case {
    std::string name;
    std::vector<Cosine> signal;
    double estimate_hz;
    std::vector<LineOffset> lines;
    double expected_hz;
  };
  const std::vector<Case> cases = {
      // A tone off any bin, the estimate 2 Hz away (an FFT bin of a short stretch).
      {"tone_from_two_hz_away", {{997.6543, 0.9, 0.4}}, 999.6543, tone_line, 997.6543},
      // The pilot of a recorder a little fast, beside a tone 9 kHz away.
      {"pilot_beside_a_tone",
       {{19000.0456, 0.09, 1.0}, {10000.0, 0.8, 0.0}},
       18999.0,
       tone_line,
       19000.0456},
      // A left tone: half in the main channel, half in the sidebands, found by all three lines.
      {"tone_and_sidebands",
       {{1234.5678, 0.45, 0.2},
        {38000.0 - 1234.5678, 0.225, 1.1},
        {38000.0 + 1234.5678, 0.225, -0.7}},
       1235.9,
       with_sidebands,
       1234.5678},
      // A tone 60 dB below a pilot: the search sees the whole stretch's weight, not only the
      // tone's, so the weak line must still be found as exactly.
      {"weak_tone_beside_the_pilot",
       {{19000.0, 0.9, 0.0}, {1234.5678, 0.0009, 0.5}},
       1236.0,
       tone_line,
       1234.5678},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> samples = cosines(768000, c.signal);
    EXPECT_NEAR(refine_frequency(samples, rate_hz, c.estimate_hz, c.lines), c.expected_hz, 1e-5);
  }
}

}  // namespace

}  // namespace mpxcheck
