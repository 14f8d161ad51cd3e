/*
 * Turns the measured tone stretches of a proof set into a Proof and checks it against limits.
 * make_proof() picks a left and a right reference tone nearest the requested frequency, then walks
 * the tones once. Each left or right tone adds response, distortion and separation to the point at
 * its frequency, and the first mono and first antiphase stretches give the two crosstalk figures.
 * The pilot and 38 kHz figures come from the reference tone's measurement, and the S/N from the
 * noise measurement when one is given. judge() runs last and turns each figure outside a set limit
 * into a failure line.
 */
#include "analysis/proof/proof.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/alignment/alignment.h"
#include "analysis/decoding/multiplex_analysis.h"
#include "analysis/dsp/broadcast.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// An amplitude ratio in dB: a ratio of 2.0 gives 6.02 dB.
double db_of(double ratio) { return 20.0 * std::log10(ratio); }

// Level ratios in dB, held within separation_ceiling_db (a perfect decode is otherwise infinite).
double ceiling_db(double above, double below) {
  // below is raised to this floor, so the result never exceeds separation_ceiling_db; a below of 0
  // gives exactly that ceiling.
  const double floor = above * std::pow(10.0, -separation_ceiling_db / 20.0);
  return db_of(above / std::max(below, floor));
}

double frequency_of(const ToneStretch& tone) {
  // A played frequency wins over the measured one.
  return tone.played_frequency_hz.value_or(*tone.measurement.tone_frequency_hz);
}

char kind_of(const ToneStretch& tone) {
  // A played mode overrides what the measurement found driven. Both channels driven alike, or any
  // case not listed, counts as mono.
  if (tone.played_mode != 0) return tone.played_mode;
  switch (tone.driven) {
    case Driven::left:
      return 'L';
    case Driven::right:
      return 'R';
    case Driven::antiphase:
      return 'A';
    case Driven::both:
      break;
  }
  return 'M';
}

std::optional<double> driven_level(const ToneStretch& tone, char side) {
  // Any side other than 'L' reads the right level.
  return side == 'L' ? tone.measurement.left_level : tone.measurement.right_level;
}

// The first tone of `side` ('L' or 'R') nearest `reference_hz` by ratio.
const ToneStretch* nearest(std::span<const ToneStretch> tones, char side, double reference_hz) {
  const auto of_side = [side](const ToneStretch& tone) {
    return kind_of(tone) == side && driven_level(tone, side).has_value();
  };
  const std::optional<std::size_t> index =
      nearest_tone(tones, reference_hz, of_side, frequency_of, frequency_match_ratio);
  return index ? &tones[*index] : nullptr;
}

ProofPoint& point_at(std::vector<ProofPoint>& points, double frequency_hz) {
  for (ProofPoint& point : points) {
    // Frequencies within frequency_match_ratio of each other share a point. The returned reference
    // stays valid only until the next push_back, so callers use it at once.
    if (std::abs(point.frequency_hz / frequency_hz - 1.0) < frequency_match_ratio) return point;
  }
  points.push_back({});
  points.back().frequency_hz = frequency_hz;
  return points.back();
}

// The gain of a first-order de-emphasis of `deemphasis_us` at `frequency_hz`, in dB:
// |1 / (1 + j 2 pi f tau)| (ITU-R BS.450), which undoes a coder's pre-emphasis of that tau.
double deemphasis_db(double frequency_hz, double deemphasis_us) {
  // Example: 1 kHz at 50 us gives x = 0.314 and -0.41 dB, while 15 kHz gives x = 4.71 and -13.66
  // dB.
  const double x = 2.0 * std::numbers::pi * frequency_hz * deemphasis_us * 1e-6;
  return -10.0 * std::log10(1.0 + x * x);
}

// One side's figures at its tone's frequency; the first tone of a frequency counts. From a
// coder's audio inputs the response is taken after de-emphasis: a coder with a flat audio path
// and the right pre-emphasis reads 0 dB.
void add_side(ProofPoint& point, const ToneStretch& tone, char side, const ToneStretch* reference,
              const ProofInput& input) {
  std::optional<double>& response = side == 'L' ? point.left_response_db : point.right_response_db;
  // Once a point's side has a response, later tones at the same frequency leave it alone.
  if (response) return;
  const std::optional<double> level = driven_level(tone, side);
  const std::optional<double> reference_level =
      reference ? driven_level(*reference, side) : std::nullopt;
  // Both levels must be present and positive for the log. Otherwise the response stays empty, but
  // distortion and separation are still recorded.
  if (level && reference_level && *reference_level > 0 && *level > 0) {
    response = db_of(*level / *reference_level);
    // Example at 50 us: a 15 kHz tone against a 1 kHz reference adds -13.66 - (-0.41) = -13.25 dB,
    // which cancels the lift of the coder's pre-emphasis.
    if (input.from_audio_inputs) {
      *response += deemphasis_db(frequency_of(tone), input.deemphasis_us) -
                   deemphasis_db(frequency_of(*reference), input.deemphasis_us);
    }
  }
  if (tone.distortion) {
    (side == 'L' ? point.left_thd_n_percent : point.right_thd_n_percent) =
        100.0 * tone.distortion->thd_n_ratio;
    (side == 'L' ? point.left_thd_percent : point.right_thd_percent) =
        100.0 * tone.distortion->thd_ratio;
  }
  (side == 'L' ? point.left_to_right_separation_db : point.right_to_left_separation_db) =
      separation_db(tone);
}

// Rounded to whole hertz.
std::string frequency_text(double hz) { return format_text("%.0f Hz", hz); }

// The played file's level (dBFS) that makes 100 % modulation in the side's channel, from its
// reference tone: the file's level less the tone's decoded level in dB of 100 % (75 kHz), that
// level taken after de-emphasis. A coder's pre-emphasis lifts even 1 kHz, by
// |1 + j 2 pi 1 kHz tau| (0.41 dB at 50 us, 0.87 dB at 75 us); after de-emphasis the figure is the
// coder's audio gain at low frequencies, where pre-emphasis does nothing.
std::optional<double> input_sensitivity_dbfs(const ToneStretch* reference, char side,
                                             const ProofInput& input, double of_maximum) {
  if (!reference || !reference->played_level_dbfs) return std::nullopt;
  const std::optional<double> level = driven_level(*reference, side);
  if (!level || *level <= 0) return std::nullopt;
  // Example with of_maximum 100 (full scale at 75 kHz): a level of 0.5 is 50 % modulation, or
  // -6.02 dB. With the -0.41 dB de-emphasis at 1 kHz and 50 us it becomes -6.43 dB, so a tone
  // played at -10 dBFS gives -3.57 dBFS.
  const double modulation_db = db_of(*level * of_maximum / 100.0) +
                               deemphasis_db(frequency_of(*reference), input.deemphasis_us);
  return *reference->played_level_dbfs - modulation_db;
}

void judge(Proof& proof, const ProofLimits& limits) {
  std::vector<std::string>& failures = proof.failures;
  if (proof.subcarrier_residue_percent &&
      !subcarrier_residue_within(*proof.subcarrier_residue_percent)) {
    failures.push_back(format_text("residual 38 kHz carrier %.3f %% not below %.0f %%",
                                   *proof.subcarrier_residue_percent,
                                   subcarrier_residue_max_percent));
  }
  for (const ProofPoint& point : proof.points) {
    const struct {
      const char* side;
      std::optional<double> response;
      std::optional<double> thd_n;
    } sides[] = {{"left", point.left_response_db, point.left_thd_n_percent},
                 {"right", point.right_response_db, point.right_thd_n_percent}};
    for (const auto& side : sides) {
      // The tolerance is used only when a limit is set; value_or just keeps it defined.
      const double tolerance = limits.response_tolerance_db.value_or(0);
      // The response is rounded to two decimals, as printed, before comparing: +0.504 dB reads
      // 0.50 and passes a 0.5 dB tolerance.
      if (limits.response_tolerance_db && side.response &&
          std::abs(std::round(*side.response * 100.0) / 100.0) > tolerance) {
        failures.push_back(format_text("%s response %+.2f dB at %s outside \u00b1%.2f dB",
                                       side.side, *side.response,
                                       frequency_text(point.frequency_hz).c_str(), tolerance));
      }
      // THD+N is compared without rounding.
      if (limits.max_thd_n_percent && side.thd_n && *side.thd_n > *limits.max_thd_n_percent) {
        failures.push_back(format_text("%s THD+N %.4g %% at %s above %g %%", side.side, *side.thd_n,
                                       frequency_text(point.frequency_hz).c_str(),
                                       *limits.max_thd_n_percent));
      }
    }
  }
  if (limits.min_crosstalk_db) {
    const struct {
      const char* what;
      std::optional<double> figure;
    } crosstalks[] = {{"main into sub", proof.crosstalk_main_to_sub_db},
                      {"sub into main", proof.crosstalk_sub_to_main_db}};
    for (const auto& crosstalk : crosstalks) {
      // With a crosstalk limit set, a missing stretch is itself a failure. The stretch's name is
      // picked by the first letter of what.
      if (!crosstalk.figure) {
        failures.push_back(
            format_text("crosstalk %s not measured (no %s stretch) against %g dB", crosstalk.what,
                        crosstalk.what[0] == 'm' ? "Mono" : "Antiphase", *limits.min_crosstalk_db));
      } else if (std::round(*crosstalk.figure * 10.0) / 10.0 < *limits.min_crosstalk_db) {
        failures.push_back(format_text("crosstalk %s %.1f dB below %g dB", crosstalk.what,
                                       *crosstalk.figure, *limits.min_crosstalk_db));
      }
    }
  }
  if (limits.min_snr_db) {
    // As with crosstalk, a set limit with no noise measurement is a failure.
    if (!proof.noise) {
      failures.push_back(format_text("S/N not measured (no pilot-only stretch) against %g dB",
                                     *limits.min_snr_db));
    } else {
      for (const auto& [side, snr] : {std::pair{"left", proof.noise->left_snr_db},
                                      std::pair{"right", proof.noise->right_snr_db}}) {
        // Rounded to one decimal like the crosstalk; only the unweighted left and right S/N are
        // judged.
        if (std::round(snr * 10.0) / 10.0 < *limits.min_snr_db) {
          failures.push_back(
              format_text("S/N %s %.1f dB below %g dB", side, snr, *limits.min_snr_db));
        }
      }
    }
  }
}

}  // namespace

bool subcarrier_residue_within(double residue_percent) {
  // Rounded to three decimals, as printed, and compared strictly below: 0.1234 reads 0.123.
  return std::round(residue_percent * 1000.0) / 1000.0 < subcarrier_residue_max_percent;
}

std::optional<Proof> make_proof(const ProofInput& input, const ProofLimits& limits) {
  const ToneStretch* left_reference = nearest(input.tones, 'L', input.requested_reference_hz);
  const ToneStretch* right_reference = nearest(input.tones, 'R', input.requested_reference_hz);
  // With no reference on either side, there is nothing to take responses from.
  if (!left_reference && !right_reference) return std::nullopt;
  Proof proof;
  proof.deemphasis_us = input.deemphasis_us;
  // The left reference, when found, also supplies the pilot and 38 kHz figures below.
  const ToneStretch& reference = left_reference ? *left_reference : *right_reference;
  proof.reference_hz = frequency_of(reference);
  // Percent of 100 % modulation (75 kHz) from a fraction of full scale.
  const double of_maximum = 100.0 * input.full_deviation_khz / maximum_deviation_khz;
  for (const ToneStretch& tone : input.tones) {
    // Tones without a measured frequency are skipped.
    if (!tone.measurement.tone_frequency_hz) continue;
    const MultiplexMeasurement& m = tone.measurement;
    const char kind = kind_of(tone);
    if (kind == 'L' || kind == 'R') {
      add_side(point_at(proof.points, frequency_of(tone)), tone, kind,
               kind == 'L' ? left_reference : right_reference, input);
    } else if (kind == 'M' && !proof.crosstalk_main_to_sub_db && m.sum_level) {
      proof.crosstalk_main_to_sub_db =
          ceiling_db(*m.sum_level, m.decoded_difference_level.value_or(0));
      proof.crosstalk_main_to_sub_quadrature_db =
          ceiling_db(*m.sum_level, m.quadrature_difference_level.value_or(0));
    } else if (kind == 'A' && !proof.crosstalk_sub_to_main_db && m.difference_level) {
      proof.crosstalk_sub_to_main_db = ceiling_db(*m.difference_level, m.sum_level.value_or(0));
    }
  }
  // Points are appended in tone order, so they are sorted by frequency afterwards.
  std::sort(proof.points.begin(), proof.points.end(), [](const ProofPoint& a, const ProofPoint& b) {
    return a.frequency_hz < b.frequency_hz;
  });
  if (input.from_audio_inputs) {
    proof.from_audio_inputs = true;
    proof.left_input_sensitivity_dbfs =
        input_sensitivity_dbfs(left_reference, 'L', input, of_maximum);
    proof.right_input_sensitivity_dbfs =
        input_sensitivity_dbfs(right_reference, 'R', input, of_maximum);
  }
  const MultiplexMeasurement& m = reference.measurement;
  proof.pilot_frequency_hz = m.pilot_frequency_hz;
  if (m.pilot_level) proof.pilot_injection_percent = *m.pilot_level * of_maximum;
  proof.subcarrier_phase_deg = m.subcarrier_phase_deg;
  if (m.residual_38k_level) {
    proof.subcarrier_residue_percent = *m.residual_38k_level * of_maximum;
    // The residue as dB below 100 %: 0.5 % gives 46.02 dB, unless the ceiling is lower.
    proof.subcarrier_suppression_db = ceiling_db(100.0, *proof.subcarrier_residue_percent);
  }
  if (input.noise) {
    const NoiseMeasurement& n = *input.noise;
    // A sine of 100 % modulation in the decoded channel, as RMS, on the file's scale.
    const double full_rms = maximum_deviation_khz / input.full_deviation_khz / std::sqrt(2.0);
    const auto snr = [full_rms](double rms) { return ceiling_db(full_rms, rms); };
    proof.noise =
        ProofNoise{n.file,          n.start_s,         snr(n.left_rms),    snr(n.right_rms),
                   snr(n.mono_rms), snr(n.left_a_rms), snr(n.right_a_rms), snr(n.mono_a_rms)};
  }
  // judge() runs once every figure is set; failures are recorded, but the proof is still returned.
  judge(proof, limits);
  return proof;
}

}  // namespace mpxcheck
