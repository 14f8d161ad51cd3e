/*
 * Derives the alignment loop's figures from a list of tone stretches. nearest_tone searches by log
 * frequency ratio under a filter the caller gives. reference_tone uses it with the one-sided
 * filter and then returns the first tone at the chosen frequency; other_side_tone finds that
 * tone's partner in the other channel. separation_table groups tones into takes, giving one column
 * per take when some frequency repeats on one side and a single column otherwise, and each cell
 * keeps its lowest separation.
 */
#include "analysis/alignment/alignment.h"

#include <algorithm>
#include <cmath>

#include "text_format.h"

namespace mpxcheck {

namespace {

// The tones a correction can use: driven left or right alone, not a mix, and with both phase and
// gain error measured.
bool one_sided(const ToneStretch& tone) {
  const Driven side = side_of(tone);
  return (side == Driven::left || side == Driven::right) && !tone.several_tones &&
         tone.measurement.subcarrier_phase_deg && tone.measurement.difference_gain_error_percent;
}

}  // namespace

std::optional<std::size_t> nearest_tone(
    std::span<const ToneStretch> tones, double reference_hz,
    const std::function<bool(const ToneStretch&)>& eligible,
    const std::function<double(const ToneStretch&)>& frequency_of, double tie_ratio) {
  std::optional<std::size_t> best;
  double best_distance = 0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (!eligible(tones[i])) continue;
    // By log ratio an octave below is as far as an octave above: 500 Hz and 2000 Hz both lie ln 2
    // from 1000 Hz.
    const double distance = std::abs(std::log(frequency_of(tones[i]) / reference_hz));
    // With tie_ratio 0, an exact tie keeps the earlier index.
    if (!best || distance < best_distance - tie_ratio) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::size_t> reference_tone(const std::vector<ToneStretch>& tones,
                                          double reference_hz) {
  const auto measured_hz = [](const ToneStretch& tone) {
    return *tone.measurement.tone_frequency_hz;
  };
  const std::optional<std::size_t> nearest =
      nearest_tone(tones, reference_hz, one_sided, measured_hz, 0.0);
  if (!nearest) return std::nullopt;
  // Of the tones at that frequency (a Left and a Right one, several files), the first.
  const double nearest_hz = measured_hz(tones[*nearest]);
  // An earlier tone within frequency_match_ratio of the nearest one wins: 1000.05 Hz listed before
  // 1000.00 Hz is returned, since 0.05 lies within 1e-4 of 1000.05.
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (!one_sided(tones[i])) continue;
    const double frequency = measured_hz(tones[i]);
    if (std::abs(frequency - nearest_hz) <= frequency_match_ratio * frequency) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> other_side_tone(const std::vector<ToneStretch>& tones,
                                           std::size_t reference) {
  const ToneStretch& tone = tones.at(reference);
  // Any side other than left is treated as right, so its partner is sought among the left tones.
  const Driven other = side_of(tone) == Driven::left ? Driven::right : Driven::left;
  const double frequency = *tone.measurement.tone_frequency_hz;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (!one_sided(tones[i]) || side_of(tones[i]) != other) continue;
    const double f = *tones[i].measurement.tone_frequency_hz;
    if (std::abs(f - frequency) <= frequency_match_ratio * f) return i;
  }
  return std::nullopt;
}

SeparationTable separation_table(const std::vector<ToneStretch>& tones) {
  // Each tone with a separation, and the take it belongs to: a new take starts in a file where a
  // frequency comes back in the same channel.
  struct Take {
    SeparationColumn column;
    std::vector<const ToneStretch*> tones;
  };
  std::vector<Take> takes;
  bool repeated = false;  // some frequency and direction measured twice
  const auto same = [](const ToneStretch& a, const ToneStretch& b) {
    const double f = *a.measurement.tone_frequency_hz;
    return side_of(a) == side_of(b) &&
           std::abs(f - *b.measurement.tone_frequency_hz) <= frequency_match_ratio * f;
  };
  for (const ToneStretch& tone : tones) {
    // A mix of tones (a gapless set not split) has no one separation.
    if (!separation_db(tone) || tone.several_tones) continue;
    // A tone from a file other than the last take's opens a new take for that file, with no start
    // time yet.
    const bool same_file = !takes.empty() && takes.back().column.file_index == tone.file_index;
    // A frequency already measured on the same side in this take ends the take: the old take gets
    // its first tone's start, and the new take starts at this tone. So L 1 kHz, R 1 kHz, L 1 kHz
    // in one file make two takes.
    if (same_file && std::any_of(takes.back().tones.begin(), takes.back().tones.end(),
                                 [&](const ToneStretch* t) { return same(*t, tone); })) {
      takes.back().column.take_start_s = takes.back().tones.front()->start_s;
      takes.push_back({{tone.file_index, tone.file, tone.start_s}, {}});
    } else if (!same_file) {
      takes.push_back({{tone.file_index, tone.file, std::nullopt}, {}});
    }
    for (const Take& take : takes) {
      for (const ToneStretch* t : take.tones) repeated = repeated || same(*t, tone);
    }
    takes.back().tones.push_back(&tone);
  }
  // Several files with no repeat merge into one column that carries the first file's index and no
  // name.
  if (!repeated && takes.size() > 1) {
    // Nothing measured twice: one column, as for a single take.
    Take all{{takes.front().column.file_index, "", std::nullopt}, {}};
    for (const Take& take : takes) {
      all.tones.insert(all.tones.end(), take.tones.begin(), take.tones.end());
    }
    takes = {all};
  }

  SeparationTable table;
  for (const Take& take : takes) table.columns.push_back(take.column);
  const std::size_t width = table.columns.size();
  for (std::size_t column = 0; column < width; ++column) {
    for (const ToneStretch* tone : takes[column].tones) {
      const double frequency = *tone->measurement.tone_frequency_hz;
      auto row = std::find_if(table.rows.begin(), table.rows.end(), [&](const SeparationRow& r) {
        return std::abs(r.frequency_hz - frequency) <= frequency_match_ratio * frequency;
      });
      if (row == table.rows.end()) {
        // Cells are sized to the full column count when the row is made, so a row first met in any
        // column still has a cell for every other column.
        row = table.rows.insert(table.rows.end(),
                                SeparationRow{frequency, std::vector<std::optional<double>>(width),
                                              std::vector<std::optional<double>>(width)});
      }
      std::optional<double>& cell = side_of(*tone) == Driven::left ? row->left_to_right_db[column]
                                                                   : row->right_to_left_db[column];
      const double separation = *separation_db(*tone);
      // Several tones landing in one cell keep the lowest separation.
      cell = cell ? std::min(*cell, separation) : separation;
    }
  }
  std::sort(table.rows.begin(), table.rows.end(),
            [](const SeparationRow& a, const SeparationRow& b) {
              return a.frequency_hz < b.frequency_hz;
            });
  return table;
}

std::vector<std::string> separation_failures(const std::vector<ToneStretch>& tones,
                                             double floor_db) {
  std::vector<std::string> failures;
  for (const ToneStretch& tone : tones) {
    const std::optional<double> separation = separation_db(tone);
    // Judged as printed to 0.1 dB: 19.96 dB rounds to 20.0 and passes a 20 dB floor.
    if (!separation || std::round(*separation * 10.0) / 10.0 >= floor_db) continue;
    failures.push_back(format_text(
        "separation %s %.1f dB at %.3f Hz (%s, %.3f s) below %g dB",
        side_of(tone) == Driven::left ? "left to right" : "right to left", *separation,
        *tone.measurement.tone_frequency_hz, tone.file.c_str(), tone.start_s, floor_db));
  }
  return failures;
}

}  // namespace mpxcheck
