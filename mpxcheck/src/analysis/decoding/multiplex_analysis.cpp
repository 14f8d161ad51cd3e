#include "analysis/decoding/multiplex_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

#include "analysis/dsp/broadcast.h"
#include "analysis/dsp/frequency_search.h"
#include "analysis/dsp/pilot_search.h"
#include "analysis/dsp/windowed_span.h"

namespace mpxcheck {

namespace {

using Phasor = std::complex<double>;
constexpr Phasor j{0.0, 1.0};

double radians_to_degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The strongest audio tone: found in the main channel (sum signal) or in either sideband around
// the subcarrier (difference signal), whichever carries more of it.
std::optional<double> find_tone(const Spectrum& spectrum, double pilot_hz, double rate_hz) {
  const double carrier = 2 * pilot_hz;
  const double highest = pilot_hz - tone_gap_below_pilot_hz;
  const double nyquist = 0.5 * rate_hz;
  std::vector<double> candidates;
  if (auto peak = strongest_peak(spectrum, tone_lowest_hz, highest)) {
    candidates.push_back(peak->frequency_hz);
  }
  if (auto peak = strongest_peak(spectrum, carrier - highest, carrier - tone_lowest_hz)) {
    candidates.push_back(carrier - peak->frequency_hz);
  }
  if (auto peak = strongest_peak(spectrum, carrier + tone_lowest_hz,
                                 std::min(carrier + highest, nyquist))) {
    candidates.push_back(peak->frequency_hz - carrier);
  }
  std::optional<double> best;
  double best_power = 0;
  double best_line = 0;
  for (const double f : candidates) {
    const double sum = amplitude_near(spectrum, f);
    const double lower = amplitude_near(spectrum, carrier - f);
    const double upper = carrier + f < nyquist ? amplitude_near(spectrum, carrier + f) : 0.0;
    const double power = sum * sum + lower * lower + upper * upper;
    if (power > best_power) {
      best_power = power;
      best_line = std::max({sum, lower, upper});
      best = f;
    }
  }
  const double floor =
      median_amplitude(spectrum, tone_lowest_hz, std::min(carrier + highest, nyquist));
  if (!best || best_line < tone_minimum_amplitude || best_line < tone_minimum_snr * floor) {
    return std::nullopt;
  }
  return best;
}

// Decodes the tone at `tone_hz` the way a receiver does: the sum signal straight from the main
// channel, the difference signal by multiplying with a 38 kHz reference regenerated from the
// pilot as sin(2·(ωp·t + ψ)) and low-pass filtering.
// `sum`, `lower` and `upper` are the phasors at the tone and at its two sidebands around twice
// the pilot's frequency.
void decode_tone(Phasor pilot, double tone_hz, Phasor sum, Phasor lower, Phasor upper,
                 MultiplexMeasurement& m) {
  // A sine sin(ωt + ψ) has the phasor e^(j(ψ - π/2)).
  const double pilot_phase = std::arg(pilot) + 0.5 * std::numbers::pi;
  const Phasor reference = std::polar(1.0, 2 * pilot_phase);
  // S·sin(ωc·t + Φ) with S = Re(s·e^(jωt)) puts (-j/2)·e^(jΦ)·s on the upper sideband and
  // (-j/2)·e^(jΦ)·conj(s) on the lower one; demodulating with 2·sin(ωc·t + Φ0) returns
  // j·e^(-jΦ0)·upper - j·e^(jΦ0)·conj(lower) = s·cos(Φ - Φ0).
  const Phasor difference = j * std::conj(reference) * upper - j * reference * std::conj(lower);
  // The same with the reference turned by 90°, 2·cos(ωc·t + Φ0): s·sin(Φ - Φ0).
  const Phasor quadrature = std::conj(reference) * upper + reference * std::conj(lower);
  const Phasor left = sum + difference;
  const Phasor right = sum - difference;

  const double sum_level = std::abs(sum);
  const double difference_level = std::abs(lower) + std::abs(upper);
  const double strength = sum_level + difference_level;
  const bool has_sum = sum_level >= part_presence_ratio * strength;
  const bool has_difference = difference_level >= part_presence_ratio * strength;

  m.tone_frequency_hz = tone_hz;
  m.sum_level = sum_level;
  m.difference_level = difference_level;
  m.decoded_difference_level = std::abs(difference);
  m.quadrature_difference_level = std::abs(quadrature);
  m.left_level = std::abs(left);
  m.right_level = std::abs(right);
  if (has_difference) {
    // upper·lower = -(s·conj(s)/4)·e^(2jΦ): its angle gives the subcarrier's phase to within
    // 180°, the most any receiver can know without being told which channel is left.
    const Phasor doubled = -upper * lower * std::conj(reference * reference);
    m.subcarrier_phase_deg = radians_to_degrees(0.5 * std::arg(doubled));
  }
  const double stronger = std::max(*m.left_level, *m.right_level);
  const double weaker = std::min(*m.left_level, *m.right_level);
  const double one_sided = std::pow(10.0, -one_sided_margin_db / 20.0);
  if (weaker <= one_sided * stronger) {
    const double floor = stronger * std::pow(10.0, -separation_ceiling_db / 20.0);
    const double separation = 20.0 * std::log10(stronger / std::max(weaker, floor));
    if (*m.left_level >= *m.right_level) {
      m.separation_left_to_right_db = separation;
    } else {
      m.separation_right_to_left_db = separation;
    }
    // With the tone in one channel only, (L-R)/2 and (L+R)/2 are equally large.
    if (has_sum && has_difference) {
      m.difference_gain_error_percent = (difference_level / sum_level - 1.0) * 100.0;
    }
  }
  if (has_sum && has_difference) {
    m.difference_turn_deg = envelope_turn_deg(sum, upper, lower);
    m.upper_difference_per_sum = j * std::conj(reference) * upper / sum;
    m.lower_difference_per_sum = -j * reference * std::conj(lower) / sum;
    // With s the difference signal's phasor, upper = (-j/2)·e^(jΦ)·s and lower =
    // (-j/2)·e^(jΦ)·conj(s), so 2j·(upper·conj(s) + lower·s) = 2·e^(jΦ)·|s|². Taking s = sum (a
    // left tone) leaves a turn α between the paths as e^(jα) + e^(-jα), which is real.
    const Phasor whole = j * (upper * std::conj(sum) + lower * sum) * std::conj(reference);
    m.left_tone_phase_deg = radians_to_degrees(std::arg(whole));
  }
}

// The pilot, the residual carrier, and the tone with its sidebands, in one pass: two phasors, or
// five with a tone.
std::vector<Phasor> line_phasors(const WindowedSpan& span, double pilot_hz,
                                 std::optional<double> tone_hz) {
  const double carrier = 2 * pilot_hz;
  std::vector<double> frequencies = {pilot_hz, carrier};
  if (tone_hz) {
    frequencies.insert(frequencies.end(), {*tone_hz, carrier - *tone_hz, carrier + *tone_hz});
  }
  return phasors_at(span, frequencies);
}

void set_pilot(std::span<const Phasor> phasors, MultiplexMeasurement& m) {
  m.pilot_level = std::abs(phasors[0]);
  m.pilot_phasor_rad = std::arg(phasors[0]);
  m.residual_38k_level = std::abs(phasors[1]);
}

}  // namespace

double envelope_turn_deg(std::complex<double> sum, std::complex<double> upper,
                         std::complex<double> lower) {
  const std::complex<double> doubled = upper * std::conj(lower) / (sum * sum);
  return 0.5 * std::arg(doubled) * 180.0 / std::numbers::pi;
}

// Mean powers: a sine of amplitude a has a²/2; the difference signal's double-sideband a·sin·sin,
// whose sidebands' amplitudes add up to a, has a²/4.
bool carries_power_share(const MultiplexMeasurement& m, std::span<const double> samples,
                         double share) {
  double energy = 0;
  for (const double sample : samples) energy += sample * sample;
  const double power = energy / static_cast<double>(samples.size());
  const double sum = m.sum_level.value_or(0);
  const double difference = m.difference_level.value_or(0);
  const double tone_power = 0.5 * sum * sum + 0.25 * difference * difference;
  const double pilot = m.pilot_level.value_or(0);
  return tone_power >= share * (power - 0.5 * pilot * pilot);
}

MultiplexMeasurement decode_known_tone(std::span<const double> samples, double rate,
                                       double pilot_hz, double tone_hz) {
  MultiplexMeasurement m;
  m.pilot_frequency_hz = pilot_hz;
  const std::vector<Phasor> phasors =
      line_phasors(make_windowed_span(samples, rate), pilot_hz, tone_hz);
  set_pilot(phasors, m);
  decode_tone(phasors[0], tone_hz, phasors[2], phasors[3], phasors[4], m);
  return m;
}

MultiplexMeasurement analyse_multiplex(std::span<const double> samples, double rate,
                                       std::size_t channel, SampleSpan analysed,
                                       double composite_peak, std::optional<double> finding_s) {
  MultiplexMeasurement m;
  m.channel = channel;
  m.analysed = analysed;
  m.composite_peak = composite_peak;
  const std::size_t finding =
      finding_s ? std::min(samples.size(), static_cast<std::size_t>(*finding_s * rate))
                : samples.size();
  m.spectrum = averaged_spectrum(samples.subspan((samples.size() - finding) / 2, finding), rate);

  // Without a pilot a decoder has no 38 kHz reference: nothing more to measure.
  const std::optional<SpectralPeak> pilot_peak = find_pilot(m.spectrum);
  if (!pilot_peak) return m;
  const WindowedSpan span = make_windowed_span(samples, rate);
  const LineOffset pilot_line[] = {{0.0, 1.0}};
  const double pilot_hz =
      refine_frequency(samples, rate, pilot_peak->frequency_hz, pilot_line, &span);
  m.pilot_frequency_hz = pilot_hz;

  const double carrier = 2 * pilot_hz;
  const std::optional<double> tone = find_tone(m.spectrum, pilot_hz, rate);
  std::optional<double> tone_hz;
  if (tone) {
    std::vector<LineOffset> lines = {{0.0, 1.0}, {carrier, -1.0}};
    if (carrier + *tone < 0.5 * rate) lines.push_back({carrier, 1.0});
    tone_hz = refine_frequency(samples, rate, *tone, lines, &span);
  }
  const std::vector<Phasor> phasors = line_phasors(span, pilot_hz, tone_hz);
  set_pilot(phasors, m);
  if (tone_hz) {
    MultiplexMeasurement decoded = m;
    decode_tone(phasors[0], *tone_hz, phasors[2], phasors[3], phasors[4], decoded);
    if (carries_power_share(decoded, samples, tone_power_share)) {
      m = std::move(decoded);
    } else {
      m.no_steady_tone = true;
    }
  }
  return m;
}

}  // namespace mpxcheck
