/*
 * Finds each steady-tone stretch in one composite channel's block energies, measures it, and keeps
 * only those that look like test tones. survey_tones finds the stretches from the block levels and
 * a steady part inside each, caps that part at longest_measurement_s around its middle, and
 * fetches its samples through the caller's reader. It then measures them with analyse_multiplex,
 * filters them with is_test_tone and labels them with classify. driven_name and separation_db read
 * the kept results.
 */
#include "analysis/tone_survey.h"

#include <algorithm>
#include <cmath>

#include "analysis/broadcast.h"
#include "analysis/signal_span.h"
#include "analysis/tone_stretches.h"

namespace {

// Left is tested first, so a measurement with both separations set counts as left; otherwise a
// missing level counts as 0 and a tie goes to both, e.g. sum 0.3 against difference 0.5 gives
// antiphase.
Driven classify(const MultiplexMeasurement& m) {
  if (m.separation_left_to_right_db) return Driven::left;
  if (m.separation_right_to_left_db) return Driven::right;
  return m.sum_level.value_or(0) >= m.difference_level.value_or(0) ? Driven::both
                                                                   : Driven::antiphase;
}

// A calibration stretch (the 19 kHz pilot alone, or beside the 38 kHz subcarrier) is no test
// tone, even where hum or a click gives it an audio line: its carrier is as strong as its pilot,
// or its only line lies far below the pilot, where no test set puts a tone.
bool is_test_tone(const MultiplexMeasurement& m) {
  if (!m.tone_frequency_hz || !m.pilot_level) return false;
  const double pilot = *m.pilot_level;
  // With a pilot of 0.09, a 38 kHz residual of 0.045 or more marks a calibration stretch.
  if (m.residual_38k_level.value_or(0) >= calibration_carrier_ratio * pilot) return false;
  const double loudest = std::max(m.left_level.value_or(0), m.right_level.value_or(0));
  // With the same 0.09 pilot, the louder decoded channel must reach 0.009.
  return loudest >= tone_lowest_re_pilot * pilot;
}

}  // namespace

// Both and any value outside the four named cases reach the final return.
const char* driven_name(Driven driven) {
  switch (driven) {
    case Driven::left:
      return "left";
    case Driven::right:
      return "right";
    case Driven::antiphase:
      return "antiphase";
    case Driven::both:
      break;
  }
  return "both";
}

// Every value but left, including both and antiphase, reads the right-to-left figure.
std::optional<double> separation_db(const ToneStretch& tone) {
  return tone.driven == Driven::left ? tone.measurement.separation_left_to_right_db
                                     : tone.measurement.separation_right_to_left_db;
}

std::vector<ToneStretch> survey_tones(const ChannelLevels& levels, double sample_rate_hz,
                                      std::size_t channel, const StretchReader& read,
                                      const std::string& file_name) {
  std::vector<ToneStretch> tones;
  if (!levels.signal || levels.block_samples == 0) return tones;
  const std::size_t block = levels.block_samples;
  // Block indices count from the signal's start, so each sample position adds this origin.
  const std::size_t origin = levels.signal->begin;  // where block_energy starts
  // Rounded up, so a stretch is never shorter than minimum_steady_s.
  const auto shortest_blocks =
      static_cast<std::size_t>(std::ceil(minimum_steady_s / level_block_s));
  const std::size_t shortest_samples = samples_in(shortest_signal_s, sample_rate_hz);

  const std::span<const double> energy = levels.block_energy;
  for (const BlockRange& range :
       find_tone_stretches(block_levels_dbfs(energy, block), shortest_blocks)) {
    const SampleSpan stretch{origin + range.first * block, origin + range.last * block};
    const std::optional<SampleSpan> steady =
        find_steady_stretch(energy.subspan(range.first, range.size()), block, stretch);
    if (!steady) continue;
    const SampleSpan analysed = middle_part(*steady, longest_measurement_s, sample_rate_hz);
    // Checked after the cap, so a steady part that is long enough but short of shortest_signal_s
    // is skipped without being read.
    if (analysed.size() < shortest_samples) continue;
    const std::vector<double> samples = read(channel, analysed);
    ToneStretch tone;
    tone.measurement = analyse_multiplex(samples, sample_rate_hz, channel, analysed, levels.peak);
    if (!is_test_tone(tone.measurement)) continue;
    tone.measurement.spectrum = {};
    tone.file = file_name;
    // The start is the whole stretch's, not the measured middle's, in seconds of the file.
    tone.start_s = static_cast<double>(stretch.begin) / sample_rate_hz;
    tone.driven = classify(tone.measurement);
    tones.push_back(std::move(tone));
  }
  return tones;
}
