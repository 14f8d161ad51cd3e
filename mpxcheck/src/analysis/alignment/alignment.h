// The alignment loop's figures over a whole test set: separation against frequency, the tone the
// Settings correction is taken from, and the separation floor.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/alignment/correction.h"
#include "analysis/stretches/played_check.h"
#include "analysis/stretches/tone_survey.h"

namespace mpxcheck {

// The tone the correction is taken from is the one-sided tone nearest this, unless the command
// line names another frequency.
inline constexpr double default_reference_hz = 1000.0;
// Tones whose frequencies differ by less than this ratio are taken as one frequency.
inline constexpr double frequency_match_ratio = 1e-4;

// The tone of `tones` that `eligible` accepts whose `frequency_of` is nearest `reference_hz` by
// ratio; a later tone takes an earlier one's place only when nearer by more than `tie_ratio` (of
// the log ratio, so that measurements of one frequency keep the first). Empty when none is.
std::optional<std::size_t> nearest_tone(
    std::span<const ToneStretch> tones, double reference_hz,
    const std::function<bool(const ToneStretch&)>& eligible,
    const std::function<double(const ToneStretch&)>& frequency_of, double tie_ratio);

// The first one-sided tone (left or right) with a measured phase and gain error at the frequency
// nearest `reference_hz` (by ratio); tones within frequency_match_ratio count as one frequency.
// Empty when there is none.
std::optional<std::size_t> reference_tone(const std::vector<ToneStretch>& tones,
                                          double reference_hz);

// The first one-sided tone of the other side (right for a left tone, left for a right one) at
// the frequency of `tones[reference]`, within frequency_match_ratio; empty when there is none.
std::optional<std::size_t> other_side_tone(const std::vector<ToneStretch>& tones,
                                           std::size_t reference);

// A column of the table of separation against frequency: the tones of one file, or of one take
// of it. A take ends where a frequency comes back in the same channel: a set played twice into
// one recording, before and after a correction, holds two.
struct SeparationColumn {
  std::size_t file_index = 0;
  std::string file;  // empty when the one column holds several files
  std::optional<double>
      take_start_s;  // where the take's first tone starts, when a file has several
};

// One row of the table: the separation measured at a frequency in each column, per direction.
struct SeparationRow {
  double frequency_hz = 0;
  std::vector<std::optional<double>> left_to_right_db;  // one per column
  std::vector<std::optional<double>> right_to_left_db;
};

// One column per take that holds a one-sided tone, in order of files and time, when a frequency
// was measured in the same channel in more than one take (of one file or of several); otherwise
// one column for all, as for a single take.
struct SeparationTable {
  std::vector<SeparationColumn> columns;
  std::vector<SeparationRow> rows;  // in order of frequency; empty without one-sided tones
};

// Tones within frequency_match_ratio of each other share a row.
SeparationTable separation_table(const std::vector<ToneStretch>& tones);

// One sentence per one-sided tone whose separation lies below `floor_db` (judged as printed, to
// 0.1 dB).
std::vector<std::string> separation_failures(const std::vector<ToneStretch>& tones,
                                             double floor_db);

// Everything the alignment loop found over all files given.
struct AlignmentOutcome {
  std::vector<ToneStretch> tones;  // of all files, in order
  SeparationTable table;
  std::optional<Correction> correction;
  std::vector<std::string> failures;  // separations below the floor, swapped or ambiguous tones
  // Why what the manifest says was played is not used, or why the correction is withheld.
  std::vector<std::string> warnings;
  std::optional<std::string> correction_withheld;
  // Why the manifest found was not taken as what was played; empty when it was, or when there is
  // none.
  std::optional<std::string> manifest_not_used;
  std::string played_source;  // where the played files' modes and frequencies come from
  std::optional<ClockOffset> clock;
  std::vector<ToneStretch> loopback_tones;
  std::string set_name;  // as the manifest records it ("proof"), or empty
};

}  // namespace mpxcheck
