/*
 * Turns measured tones into a corrected subcarrier trim for the Settings line. chain_model folds a
 * Left and a Right tone's sideband-per-sum phasors into a difference part and a sum leak.
 * carrier_error reads a phase and gain error from the difference part, and corrected_trim takes
 * that error out of the trim that was played. make_correction runs this for a pair, removing a
 * loopback path when one is given and predicting the printed line's separations. A single tone
 * uses its own measured error instead.
 */
#include "analysis/alignment/correction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/dsp/broadcast.h"
#include "formats/settings_text.h"

namespace mpxcheck {

namespace {

using Phasor = std::complex<double>;

double degrees_to_radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double radians_to_degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The same angle within (-π, π].
double wrapped_rad(double radians) {
  // ceil counts the whole turns above π, so π stays π and −π becomes π; for example 3π/2 gives
  // ceil(0.25) = 1 turn and so −π/2.
  const double turns = std::ceil((radians - std::numbers::pi) / (2 * std::numbers::pi));
  return radians - turns * 2 * std::numbers::pi;
}

// The generator's subcarrier factor a·e^(jθ) of a trim.
Phasor trim_factor(const SubcarrierTrim& trim) {
  return std::polar(trim.amplitude_correction, trim.phase_correction_rad);
}

// 20·log10(|own| / |other|), at most `ceiling_db`.
double separation_db(Phasor own, Phasor other, double ceiling_db) {
  // The other side's magnitude is floored at |own|·10^(−ceiling/20), so no leak at all gives
  // ceiling_db rather than infinity; with a 60 dB ceiling the floor is |own|/1000.
  const double floor = std::abs(own) * std::pow(10.0, -ceiling_db / 20.0);
  return std::min(ceiling_db, 20.0 * std::log10(std::abs(own) / std::max(std::abs(other), floor)));
}

// A Left tone decodes 1 ± (X + e), a Right tone 1 ∓ (X - e).
Separations separations_at(Phasor x, Phasor e, double ceiling_db) {
  return {separation_db(1.0 + x + e, 1.0 - x - e, ceiling_db),
          separation_db(1.0 + x - e, 1.0 - x + e, ceiling_db)};
}

}  // namespace

SubcarrierTrim corrected_trim(const SubcarrierTrim& played, const ChainError& error) {
  SubcarrierTrim trim;
  // The measured phase error is subtracted from the played phase and wrapped, and the amplitude is
  // divided by the measured gain: a +2% error turns a played 1.0 into 1/1.02 ≈ 0.9804.
  trim.phase_correction_rad =
      wrapped_rad(played.phase_correction_rad - degrees_to_radians(error.subcarrier_phase_deg));
  trim.amplitude_correction =
      played.amplitude_correction / (1.0 + error.difference_gain_error_percent / 100.0);
  return trim;
}

double best_separation_db(double envelope_turn_deg, double ceiling_db) {
  // The driven side keeps the cosine of half the turn and the other side gets the sine, floored as
  // in separation_db: a 2° turn gives 20·log10(cos 1°/sin 1°) ≈ 35.2 dB.
  const double half_turn = 0.5 * std::abs(degrees_to_radians(envelope_turn_deg));
  const double floor = std::pow(10.0, -ceiling_db / 20.0);
  const double left = std::cos(half_turn);
  const double right = std::max(std::sin(half_turn), floor * left);
  return std::min(ceiling_db, 20.0 * std::log10(left / right));
}

std::optional<ChainModel> chain_model(const MultiplexMeasurement* left,
                                      const MultiplexMeasurement* right) {
  const auto shares = [](const MultiplexMeasurement* m) {
    return m != nullptr && m->upper_difference_per_sum && m->lower_difference_per_sum;
  };
  // Every tone given must carry both sideband ratios; a missing ratio, or no tone at all, gives no
  // model.
  if ((left == nullptr && right == nullptr) || (left != nullptr && !shares(left)) ||
      (right != nullptr && !shares(right))) {
    return std::nullopt;
  }
  // One tone gives only the difference part, negated for a Right tone, which carries the
  // difference with the opposite sign; no sum leak can be told from one tone.
  if (right == nullptr) {
    return ChainModel{*left->upper_difference_per_sum, *left->lower_difference_per_sum,
                      std::nullopt, std::nullopt};
  }
  if (left == nullptr) {
    return ChainModel{-*right->upper_difference_per_sum, -*right->lower_difference_per_sum,
                      std::nullopt, std::nullopt};
  }
  // Half the Left − Right difference is the difference part, and half their sum is the leak common
  // to both: uppers of 0.52 and −0.48 give 0.50 and 0.02.
  const Phasor upper[] = {*left->upper_difference_per_sum, *right->upper_difference_per_sum};
  const Phasor lower[] = {*left->lower_difference_per_sum, *right->lower_difference_per_sum};
  return ChainModel{0.5 * (upper[0] - upper[1]), 0.5 * (lower[0] - lower[1]),
                    0.5 * (upper[0] + upper[1]), 0.5 * (lower[0] + lower[1])};
}

ChainError carrier_error(const ChainModel& model) {
  // The carrier's phase from the sidebands' product, which a delay does not turn (within ±90°),
  // put on the half of the turn that p + conj(q), the tone's own phase, lies in.
  double phase = 0.5 * std::arg(model.upper * std::conj(model.lower));
  const double whole = std::arg(model.upper + std::conj(model.lower));
  // The halved phase is ambiguous by 180°, so it is turned when it lies more than 90° from the
  // phase of p + conj(q).
  if (std::abs(wrapped_rad(whole - phase)) > 0.5 * std::numbers::pi) {
    phase = wrapped_rad(phase + std::numbers::pi);
  }
  // Magnitudes of 0.51 and 0.50 give a gain of 1.01, which is a +1% error.
  const double gain = std::abs(model.upper) + std::abs(model.lower);
  return {radians_to_degrees(phase), (gain - 1.0) * 100.0};
}

std::complex<double> sum_leak(const ChainModel& model) {
  if (!model.sum_upper || !model.sum_lower) return 0.0;
  return *model.sum_upper + std::conj(*model.sum_lower);
}

Separations predicted_separations(const ChainModel& model, const SubcarrierTrim& played,
                                  const SubcarrierTrim& trim, double ceiling_db) {
  // There is no prediction without the sum parts, or with a played amplitude of 0, which is
  // divided by below.
  if (!model.sum_upper || !model.sum_lower || played.amplitude_correction == 0) return {};
  // t is the new trim's factor relative to the played one; p turns with t and the conjugated
  // sideband q with conj(t), giving the difference the chain would then decode.
  const Phasor t = trim_factor(trim) / trim_factor(played);
  const Phasor x = t * model.upper + std::conj(t) * model.lower;
  return separations_at(x, *model.sum_upper + *model.sum_lower, ceiling_db);
}

void set_settings_line(Correction& correction) {
  // Only one of the two is set: the line stays empty when there is a problem.
  correction.settings_line_problem = settings_line_problem(correction.played, correction.trim);
  correction.settings_line =
      correction.settings_line_problem ? "" : settings_line(correction.played, correction.trim);
}

ChainError error_of(const MultiplexMeasurement& m) {
  return {m.subcarrier_phase_deg.value_or(0), m.difference_gain_error_percent.value_or(0)};
}

Correction make_correction(const std::vector<ToneStretch>& tones, std::size_t reference,
                           std::optional<std::size_t> other, const PlayedSettings& played,
                           const std::optional<ChainError>& loopback) {
  const ToneStretch& tone = tones.at(reference);
  const bool left = side_of(tone) == Driven::left;
  Correction correction;
  correction.tone = reference;
  correction.played = played;
  correction.loopback = loopback;
  const MultiplexMeasurement* other_m = other ? &tones.at(*other).measurement : nullptr;
  // chain_model takes the Left tone's measurement first. Without another tone, or when no model
  // can be built, the single-tone path below is taken.
  std::optional<ChainModel> model =
      other_m ? chain_model(left ? &tone.measurement : other_m, left ? other_m : &tone.measurement)
              : std::nullopt;
  if (!model) {
    // One tone: its error whole, and the best its envelope's turn allows in its direction.
    const ChainError error = error_of(tone.measurement);
    correction.trim =
        corrected_trim(played.trim, loopback ? without_loopback(error, *loopback) : error);
    set_settings_line(correction);
    if (tone.measurement.difference_turn_deg) {
      correction.best_separation_db =
          best_separation_db(*tone.measurement.difference_turn_deg, separation_ceiling_db);
      (left ? correction.best_separation_left_to_right_db
            : correction.best_separation_right_to_left_db) = correction.best_separation_db;
    }
    return correction;
  }
  correction.other_tone = other;
  // The loopback is taken out of the model before the carrier error is read, so the trim answers
  // to the chain alone.
  if (loopback) model = without_loopback(*model, *loopback);
  correction.trim = corrected_trim(played.trim, carrier_error(*model));
  set_settings_line(correction);
  // What the line does as printed, six decimals, not what it would do to the last bit.
  const SubcarrierTrim printed = {mpx::correction_as_printed(correction.trim.phase_correction_rad),
                                  mpx::correction_as_printed(correction.trim.amplitude_correction)};
  const Separations predicted =
      predicted_separations(*model, played.trim, printed, separation_ceiling_db);
  correction.best_separation_left_to_right_db = predicted.left_to_right_db;
  correction.best_separation_right_to_left_db = predicted.right_to_left_db;
  // The overall figure is the worse of the two directions, set only when both are predicted.
  if (predicted.left_to_right_db && predicted.right_to_left_db) {
    correction.best_separation_db =
        std::min(*predicted.left_to_right_db, *predicted.right_to_left_db);
  }
  correction.sum_leak_percent = 100.0 * sum_leak(*model);
  // The leak alone, on a chain corrected perfectly (X = 1).
  const Separations leak_alone =
      separations_at(1.0, *model->sum_upper + *model->sum_lower, separation_ceiling_db);
  // A model from two tones always carries both sum parts, so leak_alone has both values; the leak
  // is noted when it alone would hold either direction below leak_noted_below_db.
  correction.leak_limits =
      std::min(*leak_alone.left_to_right_db, *leak_alone.right_to_left_db) < leak_noted_below_db;
  return correction;
}

ChainError without_loopback(const ChainError& chain, const ChainError& loopback) {
  const double phase = chain.subcarrier_phase_deg - loopback.subcarrier_phase_deg;
  // The phase difference is wrapped to (−180°, 180°], and the gains divide as factors: a chain at
  // +3% over a loopback at +1% gives 1.03/1.01 − 1 ≈ +1.98%.
  return {phase - 360.0 * std::ceil((phase - 180.0) / 360.0),
          ((1.0 + chain.difference_gain_error_percent / 100.0) /
               (1.0 + loopback.difference_gain_error_percent / 100.0) -
           1.0) *
              100.0};
}

ChainModel without_loopback(const ChainModel& model, const ChainError& loopback) {
  // The path multiplies both sidebands by k = g·e^(jφ): p by k, q (a conjugated sideband) by
  // conj(k).
  const Phasor k = std::polar(1.0 + loopback.difference_gain_error_percent / 100.0,
                              degrees_to_radians(loopback.subcarrier_phase_deg));
  ChainModel out = model;
  out.upper /= k;
  out.lower /= std::conj(k);
  if (out.sum_upper) *out.sum_upper /= k;
  if (out.sum_lower) *out.sum_lower /= std::conj(k);
  return out;
}

}  // namespace mpxcheck
