#include "analysis/tone_survey.h"

#include <cmath>

#include "analysis/broadcast.h"
#include "analysis/signal_span.h"
#include "analysis/tone_stretches.h"
#include "check_error.h"

namespace {

Driven classify(const MultiplexMeasurement& m) {
  if (m.separation_left_to_right_db) return Driven::left;
  if (m.separation_right_to_left_db) return Driven::right;
  return m.sum_level.value_or(0) >= m.difference_level.value_or(0) ? Driven::both
                                                                   : Driven::antiphase;
}

// Mean powers: a sine of amplitude a has a²/2; the difference signal's double-sideband a·sin·sin,
// whose sidebands' amplitudes add up to a, has a²/4.
bool is_tone(const MultiplexMeasurement& m, std::span<const double> samples) {
  if (!m.tone_frequency_hz || samples.empty()) return false;
  double energy = 0;
  for (const double sample : samples) energy += sample * sample;
  const double power = energy / static_cast<double>(samples.size());
  const double sum = m.sum_level.value_or(0);
  const double difference = m.difference_level.value_or(0);
  const double tone_power = 0.5 * sum * sum + 0.25 * difference * difference;
  return tone_power >= tone_power_share * (power - 0.5 * m.pilot_level * m.pilot_level);
}

}  // namespace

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
  const std::size_t origin = levels.signal->begin;  // where block_energy starts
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
    if (analysed.size() < shortest_samples) continue;
    const std::vector<double> samples = read(channel, analysed);
    ToneStretch tone;
    try {
      tone.measurement = analyse_multiplex(samples, sample_rate_hz, channel, analysed, levels.peak);
    } catch (const CheckError&) {
      continue;  // no pilot in this stretch
    }
    if (!is_tone(tone.measurement, samples)) continue;
    tone.measurement.spectrum = {};
    tone.file = file_name;
    tone.start_s = static_cast<double>(stretch.begin) / sample_rate_hz;
    tone.driven = classify(tone.measurement);
    tones.push_back(std::move(tone));
  }
  return tones;
}
