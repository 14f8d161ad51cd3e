// Every stretch of steady tone in one file's composite channel, each measured on its own: a test
// set played back to back and recorded as one file holds one stretch per file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/channel_layout.h"
#include "analysis/channel_levels.h"
#include "analysis/multiplex_analysis.h"

// Which channel carries a stretch's tone, as the decoder sees it.
enum class Driven { left, right, both, antiphase };
const char* driven_name(Driven driven);

struct ToneStretch {
  std::string file;            // the file's name, as reported
  std::size_t file_index = 0;  // which of the files given
  double start_s = 0;          // where the stretch starts in its file
  Driven driven = Driven::both;
  MultiplexMeasurement measurement;  // of the stretch's steady middle; its spectrum left empty
};

// A stretch whose 38 kHz carrier reaches this share of its pilot is a calibration stretch, and so
// is one whose tone decodes below this share of the pilot (-20 dB: hum, not a test tone).
inline constexpr double calibration_carrier_ratio = 0.5;
inline constexpr double tone_lowest_re_pilot = 0.1;

// Separation for a one-sided tone (left or right), if measured.
std::optional<double> separation_db(const ToneStretch& tone);

// The tone stretches of the composite `channel` (0-based) in order, found in its levels and read
// back through `read`. A stretch without a pilot or without a tone (a pilot-only lead), a
// calibration stretch, one with no steady part or whose power is not mostly the tone's (programme
// material, noise) and one too short to measure are left out.
std::vector<ToneStretch> survey_tones(const ChannelLevels& levels, double sample_rate_hz,
                                      std::size_t channel, const StretchReader& read,
                                      const std::string& file_name);
