/*
 * Holds tone stretches against the files they were played from. tone_kind sorts a measurement by
 * its sum and difference levels alone, so the check does not depend on the subcarrier's phase.
 * pair_with_played matches tones to tone files in order, and only when every pair agrees does
 * apply_played record the played mode, signed separation, subcarrier phase and difference gain
 * error. played_failures then reads those fields, together with the flag mark_ambiguity sets, to
 * report wrong-side and ambiguous tones. clock_offset and played_clock_hz compare played and
 * recorded frequencies to estimate the recorder clock's offset in ppm and convert frequencies with
 * it.
 */
#include "analysis/stretches/played_check.h"

#include <algorithm>
#include <cmath>

#include "text_format.h"

namespace mpxcheck {

namespace {

// The sum and difference parts of a one-channel tone are equal; a chain's gain error of up to
// 6 dB in the difference path keeps them within this ratio.
constexpr double one_channel_ratio = 2.0;
// Parts further apart than this are a tone in both channels or in antiphase.
constexpr double one_part_ratio = 4.0;

// Folds L and R into 'S' so a played mode compares directly with tone_kind's result.
char kind_of_mode(char mode) { return mode == 'L' || mode == 'R' ? 'S' : mode; }

// Maps any angle into (-180, 180]: 190 gives -170, 180 stays 180, -180 becomes 180.
double wrapped_deg(double degrees) {
  return degrees - 360.0 * std::ceil((degrees - 180.0) / 360.0);
}

std::string place(const ToneStretch& tone) {
  return format_text("%s at %.3f s", tone.file.c_str(), tone.start_s);
}

}  // namespace

char tone_kind(const MultiplexMeasurement& m) {
  const double sum = m.sum_level.value_or(0);
  const double difference = m.difference_level.value_or(0);
  // Example: sum 1.0, difference 0.6 gives 'S', since each is within a factor of 2 of the other.
  // Sum 1.0, difference 0.3 fails that and also fails the factor-4 test for 'M', so it returns 0.
  if (difference * one_channel_ratio >= sum && sum * one_channel_ratio >= difference) return 'S';
  if (sum >= one_part_ratio * difference) return 'M';
  if (difference >= one_part_ratio * sum) return 'A';
  return 0;
}

void apply_played(ToneStretch& tone, const PlayedFile& played) {
  MultiplexMeasurement& m = tone.measurement;
  tone.played_mode = played.mode;
  tone.played_file = played.file;
  tone.played_frequency_hz = played.frequency_hz;
  tone.played_level_dbfs = played.level_dbfs;
  if (played.mode != 'L' && played.mode != 'R') return;
  if (m.left_level && m.right_level) {
    const double own = played.mode == 'L' ? *m.left_level : *m.right_level;
    const double other = played.mode == 'L' ? *m.right_level : *m.left_level;
    // Clamps the quieter channel to separation_ceiling_db below the louder one, so a near-silent
    // channel gives a finite figure. The result turns negative when the played side comes out
    // quieter than the other.
    const double floor = std::max(own, other) * std::pow(10.0, -separation_ceiling_db / 20.0);
    tone.signed_separation_db = 20.0 * std::log10(std::max(own, floor) / std::max(other, floor));
  }
  if (m.left_tone_phase_deg) {
    m.subcarrier_phase_deg =
        played.mode == 'L' ? *m.left_tone_phase_deg : wrapped_deg(*m.left_tone_phase_deg + 180.0);
  }
  // A gain error already measured is kept. Example: difference 0.9, sum 1.0 gives -10 %.
  if (!m.difference_gain_error_percent && m.sum_level && m.difference_level && *m.sum_level > 0) {
    m.difference_gain_error_percent = (*m.difference_level / *m.sum_level - 1.0) * 100.0;
  }
}

void mark_ambiguity(ToneStretch& tone) {
  const MultiplexMeasurement& m = tone.measurement;
  // Only a one-channel tone with no known played mode can be ambiguous. A tone paired with its
  // file has a known side.
  tone.phase_ambiguous = tone.played_mode == 0 && tone_kind(m) == 'S' && m.subcarrier_phase_deg &&
                         std::abs(*m.subcarrier_phase_deg) >= ambiguous_phase_deg;
}

std::vector<std::string> pair_with_played(std::span<ToneStretch> tones,
                                          std::span<const PlayedFile> files,
                                          const std::string& source) {
  std::vector<const PlayedFile*> played;
  for (const PlayedFile& file : files) {
    // Files with no tone or no listed frequency leave no tone stretch, so they are left out before
    // counting.
    if (has_tone(file) && file.frequency_hz) played.push_back(&file);
  }
  std::vector<std::string> problems;
  if (played.size() != tones.size()) {
    problems.push_back(
        format_text("%s lists %llu tone files, the recording holds %llu tone stretches",
                    source.c_str(), static_cast<unsigned long long>(played.size()),
                    static_cast<unsigned long long>(tones.size())));
    // On a count mismatch, pairing in order would misalign every tone, so no per-tone check is
    // made.
    return problems;
  }
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const ToneStretch& tone = tones[i];
    const PlayedFile& file = *played[i];
    // Each tone is expected to have a measured frequency here. Example: 1000.5 Hz against 1000 Hz
    // is 5e-4 off, within the 2e-3 ratio.
    const double frequency = *tone.measurement.tone_frequency_hz;
    // Frequency, kind and length are checked in that order, and only the first mismatch of each
    // pair is reported.
    if (std::abs(frequency / *file.frequency_hz - 1.0) > played_frequency_match_ratio) {
      problems.push_back(format_text("%s: %.3f Hz, but %s lists %s at %g Hz", place(tone).c_str(),
                                     frequency, source.c_str(), file.file.c_str(),
                                     *file.frequency_hz));
    } else if (tone_kind(tone.measurement) != kind_of_mode(file.mode)) {
      problems.push_back(format_text(
          "%s: not a tone in %s as %s lists %s", place(tone).c_str(),
          file.mode == 'L' || file.mode == 'R'
              ? "one channel"
              : (played_mode_name(file.mode) ? played_mode_name(file.mode) : "calibration"),
          source.c_str(), file.file.c_str()));
    } else if (file.tone_s > 0 &&
               std::abs(tone.duration_s - file.tone_s) >
                   played_length_margin_s + played_length_margin_ratio * file.tone_s) {
      problems.push_back(format_text("%s: %.1f s long, but %s lists %s with %g s of tone",
                                     place(tone).c_str(), tone.duration_s, source.c_str(),
                                     file.file.c_str(), file.tone_s));
    }
  }
  if (!problems.empty()) return problems;
  // Fields are filled in only when every pair matched, so a partial pairing never reaches the
  // tones.
  for (std::size_t i = 0; i < tones.size(); ++i) apply_played(tones[i], *played[i]);
  return problems;
}

std::vector<std::string> played_failures(std::span<const ToneStretch> tones) {
  std::vector<std::string> failures;
  for (const ToneStretch& tone : tones) {
    const MultiplexMeasurement& m = tone.measurement;
    if (tone.signed_separation_db && *tone.signed_separation_db < 0) {
      const bool left = tone.played_mode == 'L';
      const std::string where =
          tone.played_file == tone.file ? place(tone) : tone.played_file + " (" + place(tone) + ")";
      failures.push_back(format_text(
          "%s file came out on the %s: %s, separation %.1f dB, subcarrier turned %.1f deg",
          left ? "left" : "right", left ? "right" : "left", where.c_str(),
          *tone.signed_separation_db, m.subcarrier_phase_deg.value_or(0)));
    }
    if (tone.phase_ambiguous) {
      // The second phase offered is the same turn on the other side: 60 gives -120, -60 gives 120.
      const double phase = *m.subcarrier_phase_deg;
      failures.push_back(format_text(
          "subcarrier phase %.1f deg at %.3f Hz (%s) is ambiguous: the subcarrier is turned by "
          "%.1f or %.1f deg, and which channel the tone was played in cannot be told; give the "
          "set's manifest (--manifest) or keep mpxtone's file names",
          phase, *m.tone_frequency_hz, place(tone).c_str(), phase,
          phase > 0 ? phase - 180.0 : phase + 180.0));
    }
  }
  return failures;
}

std::optional<ClockOffset> clock_offset(std::span<const ToneStretch> tones) {
  // The ratio of the summed frequencies weighs each tone by its frequency, as its precision in
  // ppm goes.
  double played = 0;
  double recorded = 0;
  ClockOffset offset;
  for (const ToneStretch& tone : tones) {
    if (!tone.played_frequency_hz || !tone.measurement.tone_frequency_hz) continue;
    played += *tone.played_frequency_hz;
    recorded += *tone.measurement.tone_frequency_hz;
    ++offset.tone_count;
  }
  if (offset.tone_count == 0) return std::nullopt;
  // Example: 1000 + 10000 Hz played, 10999.89 Hz recorded gives about +10 ppm, positive because
  // the recorded frequencies read low.
  offset.ppm = (played / recorded - 1.0) * 1e6;
  return offset;
}

double played_clock_hz(double recorded_hz, const ClockOffset& offset) {
  // Undoes the offset: 999.99 Hz read at +10 ppm comes back to about 1000 Hz.
  return recorded_hz * (1.0 + offset.ppm * 1e-6);
}

const char* played_mode_name(char mode) {
  switch (mode) {
    case 'L':
      return "left";
    case 'R':
      return "right";
    case 'M':
      return "both";
    case 'A':
      return "antiphase";
    default:
      // The caller names modes that return nothing here as "calibration".
      return nullptr;
  }
}

}  // namespace mpxcheck
