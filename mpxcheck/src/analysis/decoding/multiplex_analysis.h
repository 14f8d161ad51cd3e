// Decodes a composite as a receiver would, so its figures are what listeners get.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>

#include "analysis/dsp/spectrum.h"
#include "analysis/levels/signal_span.h"

namespace mpxcheck {

// What a stereo decoder locked to the pilot makes of a composite signal
//   c(t) = A·[(L+R)/2 + (L-R)/2 · g·sin(2·ωp·t + φ)] + P·sin(ωp·t)
// (ITU-R BS.450; A is about 90 %, P about 9 % of full scale, ωp = 2π·19 kHz) holding one test
// tone. Levels are peak amplitudes as fractions of the composite's full scale, so a full Left tone
// in a file with A = 90 % decodes at 0.9 on the left. Figures that the signal does not allow are
// left empty: no pilot (then nothing is decoded), no tone, no difference signal for a phase, a
// tone in both channels for separation.
struct MultiplexMeasurement {
  std::size_t channel = 0;  // 0-based
  SampleSpan analysed;
  std::optional<double> pilot_frequency_hz;  // empty when no pilot was found
  std::optional<double> pilot_level;
  // The angle of the pilot's phasor over the stretch (phasor_at), for decoding it again.
  std::optional<double> pilot_phasor_rad;
  // The strongest line carries less than tone_power_share of the power besides the pilot: the
  // stretch holds programme material or noise, not a steady tone; the tone figures stay empty.
  bool no_steady_tone = false;
  std::optional<double> tone_frequency_hz;
  std::optional<double> left_level;
  std::optional<double> right_level;
  std::optional<double> sum_level;         // A·(L+R)/2
  std::optional<double> difference_level;  // A·g·(L-R)/2, whatever the subcarrier's phase
  // The difference signal as the decoder outputs it: the part of the sidebands in phase with the
  // 38 kHz reference regenerated from the pilot, and the part in quadrature, which it never
  // outputs (of a difference signal whose sidebands are alike, their squares add up to
  // difference_level²).
  std::optional<double> decoded_difference_level;
  std::optional<double> quadrature_difference_level;
  std::optional<double> separation_left_to_right_db;
  std::optional<double> separation_right_to_left_db;
  std::optional<double> subcarrier_phase_deg;  // φ, in (-90°, 90°]
  // φ over the whole turn, in (-180°, 180°], if the tone was played in the left channel (L-R
  // in step with L+R); a tone played on the right has this plus 180°. Only what was played tells
  // the two apart: a decoder sees a left tone turned by 180° as a right tone.
  std::optional<double> left_tone_phase_deg;
  std::optional<double> difference_gain_error_percent;  // (g - 1) · 100
  // Turn of the difference signal's envelope against the sum, in (-90°, 90°]: a delay between
  // the two paths, which no subcarrier phase undoes (see correction.h).
  std::optional<double> difference_turn_deg;
  // The decoded difference signal per sum signal as each sideband carries it,
  // j·e^(-jΦ0)·upper/sum and -j·e^(jΦ0)·conj(lower)/sum with Φ0 the pilot's doubled phase: their
  // sum is the decoded (L-R)/2 over (L+R)/2. A Left and a Right tone's pairs tell the chain's
  // subcarrier error from a sum signal leaking onto the subcarrier (alignment/correction.h).
  std::optional<std::complex<double>> upper_difference_per_sum;
  std::optional<std::complex<double>> lower_difference_per_sum;
  std::optional<double> residual_38k_level;  // at twice the pilot's frequency
  double composite_peak = 0;                 // largest sample magnitude in the channel
  Spectrum spectrum;                         // of the analysed stretch
};

// Separation is given when one decoded channel lies at least this far below the other (a tone in
// one channel only); the difference gain then follows from the sum and difference levels.
inline constexpr double one_sided_margin_db = 10.0;
// Largest separation reported: a perfect decode of a float file would otherwise be infinite.
inline constexpr double separation_ceiling_db = 200.0;
// A sum or difference part weaker than this, relative to the whole tone, counts as absent.
inline constexpr double part_presence_ratio = 1e-4;  // -80 dB
// A stretch holds a test tone when the tone's lines carry at least this share of its power
// besides the pilot's; programme material and noise spread theirs over the band.
inline constexpr double tone_power_share = 0.5;

// The turn of the decoded difference signal's envelope against the sum signal at the tone, in
// degrees within (-90, 90], negative when the difference signal lags. A chain whose difference
// path is delayed by τ against its sum path turns it by -360°·f·τ; a subcarrier phase or gain
// error does not turn it at all. Demodulated in phase (I) and in quadrature (Q) with the pilot's
// doubled phase, the upper and lower sidebands give I ± jQ; their ratio holds the carrier's phase
// error and their product the envelope's turn, so the one is found without the other:
//   upper · conj(lower) = (G/2)² · d² · e^(2jα) whatever the carrier's phase,
// with d the difference signal's phasor, G its gain and α the turn; d = ±sum for a one-sided tone.
double envelope_turn_deg(std::complex<double> sum, std::complex<double> upper,
                         std::complex<double> lower);

// Measures `samples`, the stretch `analysed` of the composite channel (0-based `channel`) chosen
// by choose_measurement_span; `composite_peak` is the whole channel's largest sample magnitude.
// `finding_s`, when given, keeps the spectrum the pilot and the tone are found in (and that the
// measurement returns) to at most that many seconds from the middle of `samples`: a quicker look
// for stretches whose spectrum is not kept. Their frequencies and levels are still measured over
// all of `samples`.
MultiplexMeasurement analyse_multiplex(std::span<const double> samples, double rate,
                                       std::size_t channel, SampleSpan analysed,
                                       double composite_peak,
                                       std::optional<double> finding_s = std::nullopt);

// The tone of `samples` at a pilot and tone frequency measured in another stretch of the same
// recording (one clock played both): decoded as analyse_multiplex decodes it, without a spectrum
// or a search. For telling whether a stretch still holds the tone measured in its middle.
MultiplexMeasurement decode_known_tone(std::span<const double> samples, double rate,
                                       double pilot_hz, double tone_hz);

// True when the tone decoded in `m` carries at least `share` of the power of `samples` besides
// the pilot's (tone_power_share for a steady tone).
bool carries_power_share(const MultiplexMeasurement& m, std::span<const double> samples,
                         double share);

}  // namespace mpxcheck
