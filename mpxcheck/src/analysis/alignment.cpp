/*
 * Works from a list of ToneStretch. It picks the tone a correction is taken from, tabulates
 * separation against frequency, and words separations below a floor. One-sided tones are those
 * driven left or right alone, not a mix, with phase and gain error measured. Tones within
 * frequency_match_ratio share a frequency.
 */
#include "analysis/alignment.h"

#include <algorithm>
#include <cmath>

#include "text_format.h"

namespace {

bool one_sided(const ToneStretch& tone) {
  const Driven side = side_of(tone);
  return (side == Driven::left || side == Driven::right) && !tone.several_tones &&
         tone.measurement.subcarrier_phase_deg && tone.measurement.difference_gain_error_percent;
}

}  // namespace

std::optional<std::size_t> reference_tone(const std::vector<ToneStretch>& tones,
                                          double reference_hz) {
  // Distance is measured by log ratio, so 500 Hz and 2000 Hz lie equally far from 1000 Hz.
  const auto distance = [&](double frequency_hz) {
    return std::abs(std::log(frequency_hz / reference_hz));
  };
  std::optional<double> nearest_hz;
  for (const ToneStretch& tone : tones) {
    if (!one_sided(tone)) continue;
    const double frequency = *tone.measurement.tone_frequency_hz;
    // Strict less-than keeps the earlier of two equally near frequencies.
    if (!nearest_hz || distance(frequency) < distance(*nearest_hz)) nearest_hz = frequency;
  }
  // Of the tones at that frequency (a Left and a Right one, several files), the first.
  for (std::size_t i = 0; nearest_hz && i < tones.size(); ++i) {
    const double frequency = *tones[i].measurement.tone_frequency_hz;
    if (one_sided(tones[i]) &&
        std::abs(frequency - *nearest_hz) <= frequency_match_ratio * frequency) {
      return i;
    }
  }
  return std::nullopt;
}

std::vector<SeparationRow> separation_table(const std::vector<ToneStretch>& tones) {
  std::vector<SeparationRow> rows;
  for (const ToneStretch& tone : tones) {
    const std::optional<double> separation = separation_db(tone);
    if (!separation || tone.several_tones) continue;  // a mix of tones has no one separation
    const double frequency = *tone.measurement.tone_frequency_hz;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const SeparationRow& r) {
      return std::abs(r.frequency_hz - frequency) <= frequency_match_ratio * frequency;
    });
    // A new frequency gets a row with both cells empty; each direction's cell then keeps the
    // lowest separation of all tones at that frequency.
    if (row == rows.end()) row = rows.insert(rows.end(), SeparationRow{frequency, {}, {}});
    std::optional<double>& cell =
        side_of(tone) == Driven::left ? row->left_to_right_db : row->right_to_left_db;
    cell = cell ? std::min(*cell, *separation) : *separation;
  }
  // Rows are appended in tone order, so they are sorted by frequency only at the end.
  std::sort(rows.begin(), rows.end(), [](const SeparationRow& a, const SeparationRow& b) {
    return a.frequency_hz < b.frequency_hz;
  });
  return rows;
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
