// Every stretch of steady tone in one file's composite channel, each measured on its own: a test
// set played back to back and recorded as one file holds one stretch per file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/decoding/channel_layout.h"
#include "analysis/decoding/multiplex_analysis.h"
#include "analysis/decoding/thd.h"
#include "analysis/levels/channel_levels.h"

namespace mpxcheck {

// Which channel carries a stretch's tone, as the decoder sees it.
enum class Driven { left, right, both, antiphase };
const char* driven_name(Driven driven);

struct ToneStretch {
  std::string file;            // the file's name, as reported
  std::size_t file_index = 0;  // which of the files given
  double start_s = 0;          // where the stretch starts in its file
  Driven driven = Driven::both;
  MultiplexMeasurement measurement;  // of the stretch's steady middle; its spectrum left empty
  double duration_s = 0;             // of the whole stretch, from silence to silence
  // Its first and last second hold another tone than its middle: files played without silence
  // between them, which the levels alone cannot split.
  bool several_tones = false;
  // What was played, when the set's manifest or the file's name tells (see played_check.h).
  char played_mode = 0;  // 'L', 'R', 'M', 'A'; 0 when not known
  std::string played_file;
  std::optional<double> played_frequency_hz;
  std::optional<double> played_level_dbfs;  // an audio file's sine peak, dBFS of the file
  // The played channel's level over the other's, negative when the other came out louder.
  std::optional<double> signed_separation_db;
  // Without what was played: the subcarrier lies so near 90° from a fold that the channel a
  // one-channel tone was played in cannot be told from the decoded levels.
  bool phase_ambiguous = false;
  // Of the louder decoded channel, for a tone that decodes in one channel (left or right).
  std::optional<Distortion> distortion;
};

// A stretch whose 38 kHz carrier reaches this share of its pilot is a calibration stretch, and so
// is one whose tone decodes below this share of the pilot (-20 dB: hum, not a test tone).
inline constexpr double calibration_carrier_ratio = 0.5;
inline constexpr double tone_lowest_re_pilot = 0.1;

// Separation for a one-sided tone (left or right), if measured; signed when what was played is
// known.
std::optional<double> separation_db(const ToneStretch& tone);

// The channel a one-sided tone was played in when known, else the one it decoded louder in.
Driven side_of(const ToneStretch& tone);

// One file of a set played without silence between the files: its lengths in seconds and
// whether it holds a tone (a calibration file does not).
struct PlayedPart {
  double lead_in_s = 0;
  double tone_s = 0;
  double lead_out_s = 0;
  bool tone = true;
};
// A stretch that holds a whole set is as long as the set's files within this many seconds plus
// this share of the set's length; each file's tone is measured from this far inside its ends.
inline constexpr double gapless_length_margin_s = 0.5;
inline constexpr double gapless_length_margin_ratio = 0.01;
// The length of tone at each end of a stretch compared with its middle to find a stretch that
// holds several tones.
inline constexpr double gapless_edge_s = 1.0;
// Each tone stretch's pilot and tone are found in the spectrum of this many seconds from its
// middle (five averages of 65536 points at 192 kHz); its spectrum is not kept, and the tone is
// measured over the whole stretch. The noise's stretch, where a noise peak must not pass for a
// tone, and the loudest stretch, whose spectrum is shown, are looked at whole.
inline constexpr double survey_finding_s = 1.0;
// An end holds the middle's tone when, decoded at the middle's frequencies, the tone carries at
// least this share of the end's power besides the pilot's: half what makes a steady tone, so that
// noise cannot tip a tone that was steady in the middle. A tone one bin (1 Hz over a second) away
// keeps a quarter of its power under the Hann window, one two bins away none. An end whose pilot
// is below this share of the middle's is not compared.
inline constexpr double gapless_tone_share = 0.5 * tone_power_share;
inline constexpr double gapless_pilot_ratio = 0.5;

// The tone stretches of the composite `channel` (0-based) in order, found in its levels and read
// back through `read`. A stretch without a pilot or without a tone (a pilot-only lead), a
// calibration stretch, one with no steady part or whose power is not mostly the tone's (programme
// material, noise) and one too short to measure are left out. When the file holds a single
// stretch and `gapless_parts` lists a set of several files as long as it, the stretch is cut at
// the files' lengths and each file's tone measured. A tone that decodes in one channel has its
// distortion measured there.
// `without_tone`, when given, is called for each stretch found to hold no test tone, from the
// threads that measure the stretches side by side (so in any order): its index among the
// stretches in order, the whole stretch, and its steady middle of at most longest_measurement_s.
// In a stretch cut at the files' lengths, each file without a tone (the pilot-only file) is
// such a stretch, from the start of its tone to the end.
using StretchVisitor =
    std::function<void(std::size_t index, SampleSpan stretch, SampleSpan middle)>;
std::vector<ToneStretch> survey_tones(const ChannelLevels& levels, double sample_rate_hz,
                                      std::size_t channel, const StretchReader& read,
                                      const std::string& file_name,
                                      std::span<const PlayedPart> gapless_parts = {},
                                      const StretchVisitor& without_tone = {});

}  // namespace mpxcheck
