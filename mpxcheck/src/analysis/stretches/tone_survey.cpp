#include "analysis/stretches/tone_survey.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/decoding/audio_band.h"
#include "analysis/dsp/broadcast.h"
#include "analysis/levels/signal_span.h"
#include "analysis/stretches/played_check.h"
#include "analysis/stretches/tone_stretches.h"
#include "check_error.h"
#include "os/parallel_jobs.h"

namespace mpxcheck {

namespace {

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
  if (m.residual_38k_level.value_or(0) >= calibration_carrier_ratio * pilot) return false;
  const double loudest = std::max(m.left_level.value_or(0), m.right_level.value_or(0));
  return loudest >= tone_lowest_re_pilot * pilot;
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
  if (tone.signed_separation_db) return tone.signed_separation_db;
  return tone.driven == Driven::left ? tone.measurement.separation_left_to_right_db
                                     : tone.measurement.separation_right_to_left_db;
}

Driven side_of(const ToneStretch& tone) {
  if (tone.played_mode == 'L') return Driven::left;
  if (tone.played_mode == 'R') return Driven::right;
  return tone.driven;
}

namespace {

// What one pass of the survey reads and measures with.
struct Survey {
  const ChannelLevels& levels;
  double rate_hz;
  std::size_t channel;
  const StretchReader& read;
};

// The distortion of a tone that decodes in one channel, in that channel, from the samples it
// was measured in; they are let go once decoded, since stretches are measured side by side,
// each holding its own.
void measure_distortion_of(ToneStretch& tone, std::vector<double> composite, double rate_hz) {
  const MultiplexMeasurement& m = tone.measurement;
  if (tone.driven != Driven::left && tone.driven != Driven::right) return;
  if (!m.pilot_frequency_hz || !m.pilot_phasor_rad || !m.tone_frequency_hz) return;
  std::vector<double> decoded =
      decode_channel(composite, rate_hz, *m.pilot_frequency_hz, *m.pilot_phasor_rad,
                     tone.driven == Driven::left ? 1.0 : -1.0);
  std::vector<double>().swap(composite);  // clear() would keep the memory
  tone.distortion = measure_distortion(std::move(decoded), rate_hz, *m.tone_frequency_hz);
}

// The tone in `analysed`, if it holds one, with its distortion.
std::optional<ToneStretch> measure_tone(const Survey& survey, SampleSpan analysed) {
  if (analysed.size() < samples_in(shortest_signal_s, survey.rate_hz)) return std::nullopt;
  std::vector<double> samples = survey.read(survey.channel, analysed);
  ToneStretch tone;
  try {
    tone.measurement = analyse_multiplex(samples, survey.rate_hz, survey.channel, analysed,
                                         survey.levels.peak, survey_finding_s);
  } catch (const CheckError&) {
    return std::nullopt;  // no pilot here
  }
  if (!is_test_tone(tone.measurement)) return std::nullopt;
  tone.measurement.spectrum = {};
  tone.driven = classify(tone.measurement);
  measure_distortion_of(tone, std::move(samples), survey.rate_hz);
  return tone;
}

// True when the tone at one end of `stretch` differs from `middle`: another frequency, or another
// channel. Each end is decoded at the middle's frequencies: a tone of another frequency leaves
// the end's power to lines the decoding does not see. Stretches too short to hold a second at
// each end beside the middle are one tone.
bool ends_differ(const Survey& survey, SampleSpan stretch, const ToneStretch& middle) {
  const std::size_t edge = samples_in(gapless_edge_s, survey.rate_hz);
  const std::size_t margin = samples_in(level_block_s * 2, survey.rate_hz);
  if (stretch.size() < 3 * (edge + margin)) return false;
  const SampleSpan ends[] = {{stretch.begin + margin, stretch.begin + margin + edge},
                             {stretch.end - margin - edge, stretch.end - margin}};
  const MultiplexMeasurement& m = middle.measurement;
  const char middle_kind = tone_kind(m);
  for (const SampleSpan end : ends) {
    const std::vector<double> samples = survey.read(survey.channel, end);
    const MultiplexMeasurement at_end =
        decode_known_tone(samples, survey.rate_hz, *m.pilot_frequency_hz, *m.tone_frequency_hz);
    // Without its pilot an end cannot be decoded: nothing to compare.
    if (*at_end.pilot_level < gapless_pilot_ratio * *m.pilot_level) continue;
    if (!carries_power_share(at_end, samples, gapless_tone_share)) return true;
    // Another kind of tone, or a clear tone on the other side; a tone near the edge of one-sided
    // (about 10 dB of separation) may read "both" at one end and "left" at the other.
    const auto sided = [](Driven d) { return d == Driven::left || d == Driven::right; };
    const char kind = tone_kind(at_end);
    const Driven driven = classify(at_end);
    if ((kind != 0 && middle_kind != 0 && kind != middle_kind) ||
        (sided(driven) && sided(middle.driven) && driven != middle.driven)) {
      return true;
    }
  }
  return false;
}

// A played file's part of a stretch that holds no tone, and its steady middle.
struct PartWithoutTone {
  SampleSpan part;
  SampleSpan middle;
};

// The tone of each played file in a stretch that holds a whole set played without silence
// between its files, cut at the files' lengths; empty when the stretch is not as long as the set.
// The files without a tone (the pilot-only file, the calibration file) or whose tone did not come
// through go to `without_tone`, in playing order.
std::vector<ToneStretch> split_by_parts(const Survey& survey, SampleSpan stretch,
                                        std::span<const PlayedPart> parts,
                                        std::vector<PartWithoutTone>& without_tone) {
  double set_s = 0;
  for (const PlayedPart& part : parts) set_s += part.lead_in_s + part.tone_s + part.lead_out_s;
  set_s -= parts.front().lead_in_s + parts.back().lead_out_s;  // the silence around the stretch
  const double stretch_s = static_cast<double>(stretch.size()) / survey.rate_hz;
  if (std::abs(stretch_s - set_s) > gapless_length_margin_s + gapless_length_margin_ratio * set_s) {
    return {};
  }
  std::vector<ToneStretch> tones;
  double at_s = static_cast<double>(stretch.begin) / survey.rate_hz - parts.front().lead_in_s;
  const double margin_s = gapless_length_margin_s;
  for (const PlayedPart& part : parts) {
    const double tone_start_s = at_s + part.lead_in_s;
    at_s = tone_start_s + part.tone_s + part.lead_out_s;
    if (part.tone_s <= 2 * margin_s) continue;
    const auto at = [&](double seconds) {
      return std::clamp(samples_in(std::max(seconds, 0.0), survey.rate_hz), stretch.begin,
                        stretch.end);
    };
    const SampleSpan whole{at(tone_start_s + margin_s), at(tone_start_s + part.tone_s - margin_s)};
    const SampleSpan middle = middle_part(whole, longest_measurement_s, survey.rate_hz);
    std::optional<ToneStretch> tone;
    if (part.tone) tone = measure_tone(survey, middle);
    if (!tone) {
      without_tone.push_back({{at(tone_start_s), at(tone_start_s + part.tone_s)}, middle});
      continue;
    }
    tone->start_s = tone_start_s;
    tone->duration_s = part.tone_s;
    tones.push_back(std::move(*tone));
  }
  return tones;
}

}  // namespace

std::vector<ToneStretch> survey_tones(const ChannelLevels& levels, double sample_rate_hz,
                                      std::size_t channel, const StretchReader& read,
                                      const std::string& file_name,
                                      std::span<const PlayedPart> gapless_parts,
                                      const StretchVisitor& without_tone) {
  std::vector<ToneStretch> tones;
  if (!levels.signal || levels.block_samples == 0) return tones;
  const Survey survey{levels, sample_rate_hz, channel, read};
  const std::size_t block = levels.block_samples;
  const std::size_t origin = levels.signal->begin;  // where block_energy starts
  const auto shortest_blocks =
      static_cast<std::size_t>(std::ceil(minimum_steady_s / level_block_s));

  const std::span<const double> energy = levels.block_energy;
  const std::vector<BlockRange> ranges =
      find_tone_stretches(block_levels_dbfs(energy, block), shortest_blocks);
  if (ranges.size() == 1 && gapless_parts.size() > 1) {
    const SampleSpan stretch{origin + ranges[0].first * block, origin + ranges[0].last * block};
    std::vector<PartWithoutTone> others;
    tones = split_by_parts(survey, stretch, gapless_parts, others);
    for (ToneStretch& tone : tones) tone.file = file_name;
    if (!tones.empty()) {
      if (without_tone) {
        for (std::size_t i = 0; i < others.size(); ++i) {
          without_tone(i, others[i].part, others[i].middle);
        }
      }
      return tones;
    }
  }
  // Each stretch is measured on its own, so they are measured side by side, the last first: a
  // proof set ends with its pilot-only file, whose noise takes twice as long as a tone; started
  // last, it would keep one core busy alone at the end.
  std::vector<std::optional<ToneStretch>> found(ranges.size());
  run_jobs(ranges.size(), [&](std::size_t job) {
    const std::size_t r = ranges.size() - 1 - job;
    const BlockRange& range = ranges[r];
    const SampleSpan stretch{origin + range.first * block, origin + range.last * block};
    const std::optional<SampleSpan> steady =
        find_steady_stretch(energy.subspan(range.first, range.size()), block, stretch);
    if (!steady) return;
    const SampleSpan middle = middle_part(*steady, longest_measurement_s, sample_rate_hz);
    std::optional<ToneStretch> tone = measure_tone(survey, middle);
    if (!tone) {
      if (without_tone) without_tone(r, stretch, middle);
      return;
    }
    tone->file = file_name;
    tone->start_s = static_cast<double>(stretch.begin) / sample_rate_hz;
    tone->duration_s = static_cast<double>(stretch.size()) / sample_rate_hz;
    tone->several_tones = ends_differ(survey, stretch, *tone);
    found[r] = std::move(tone);
  });
  for (std::optional<ToneStretch>& tone : found) {
    if (tone) tones.push_back(std::move(*tone));
  }
  return tones;
}

}  // namespace mpxcheck
