// Each tone stretch held against the file it was played from: which channel the tone went into
// and at what frequency. A decoder alone cannot tell a left tone through a chain that turns the
// subcarrier by 180° (or swaps the channels) from a right tone; knowing what was played can.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/stretches/tone_survey.h"
#include "reading/played_set.h"

namespace mpxcheck {

// A tone's frequency matches the played one within this ratio: recorder clocks are off by
// tens of ppm, a wrong file by far more.
inline constexpr double played_frequency_match_ratio = 2e-3;
// A recorded stretch is as long as the file's tone (its lead-in and lead-out are silent) within
// this many seconds, plus the fraction below of the tone's length.
inline constexpr double played_length_margin_s = 0.5;
inline constexpr double played_length_margin_ratio = 0.05;
// Without what was played, a one-channel tone whose subcarrier phase lies this far or farther
// from 0° (within its fold of ±90°) decodes to within 15.3 dB in both channels, and a turn of
// φ cannot be told from one of φ ± 180°: which channel it was played in is unknown.
inline constexpr double ambiguous_phase_deg = 45.0;

// The kind of tone whatever the chain did to the subcarrier's phase, from the sum and difference
// levels: 'S' one channel (L or R), 'M' both, 'A' antiphase, 0 none of these.
char tone_kind(const MultiplexMeasurement& m);

// How the report names a played file's mode: "left", "right", "both", "antiphase"; nothing for
// the calibration file, which holds no tone.
const char* played_mode_name(char mode);

// Pairs `tones`, in order, with the tone files of `files` in order (a calibration file leaves no
// tone stretch) and fills in what each was played as, with the signed separation, the subcarrier
// phase over the whole turn and the difference gain error. When the count, a frequency, a kind of
// tone or a length does not match, nothing is filled in and the sentences returned say what.
std::vector<std::string> pair_with_played(std::span<ToneStretch> tones,
                                          std::span<const PlayedFile> files,
                                          const std::string& source);

// Fills in what one tone was played as (`played` holds a tone file).
void apply_played(ToneStretch& tone, const PlayedFile& played);

// Marks a one-channel tone not known as played whose phase makes its channel ambiguous.
void mark_ambiguity(ToneStretch& tone);

// One sentence per tone that came out on the wrong channel, and per ambiguous one.
std::vector<std::string> played_failures(std::span<const ToneStretch> tones);

// The recorder's clock against the player's, from the tones whose played frequency is known:
// positive when the recorder runs fast (it takes more samples a second than it claims, so every
// frequency reads low by that share).
struct ClockOffset {
  double ppm = 0;
  std::size_t tone_count = 0;
};
std::optional<ClockOffset> clock_offset(std::span<const ToneStretch> tones);

// A frequency read by the recorder, as the player's clock has it.
double played_clock_hz(double recorded_hz, const ClockOffset& offset);

}  // namespace mpxcheck
