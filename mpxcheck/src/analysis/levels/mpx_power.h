// MPX power, so a recording can be held against the ITU-R BS.412 limit a regulator sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/levels/channel_levels.h"

namespace mpxcheck {

// MPX power after ITU-R BS.412: the power of the multiplex signal integrated over 60 s, against
// that of a sine deviating the carrier by ±19 kHz (0 dBr). With full scale (100 %) standing for
// `full_deviation_khz` (75 kHz by default), 0 dBr is a sine of peak 19/75 = 25.33 % of full scale,
// mean square (19/75)²/2, and a full-scale sine reads +11.93 dBr.
inline constexpr double mpx_power_window_s = 60.0;
inline constexpr double mpx_power_reference_khz = 19.0;
inline constexpr double default_full_deviation_khz = 75.0;

struct MpxPower {
  // 60 s, or the whole file's length when it is shorter (whole_file): its one power is then that
  // of all its samples.
  double window_s = 0;
  bool whole_file = false;
  // One power per window, the windows starting a second apart from the start of the file.
  std::vector<double> series_dbr;
  double max_dbr = 0;
  double max_start_s = 0;
  // Deviation: the largest sample magnitude (full scale = full_deviation_khz), per second and
  // over the file, and the samples above 75 kHz of deviation (counted in the one pass over the
  // file: ChannelLevels::samples_overdeviated), their share of the time and their longest run.
  std::vector<double> second_peak_deviation_khz;
  double peak_deviation_khz = 0;
  double overdeviation_percent_of_time = 0;
  std::uint64_t overdeviated_samples = 0;
  double overdeviation_longest_ms = 0;
  // The samples the recorder clipped (ChannelLevels::samples_clipped) and their share: where it
  // did, the true peak deviation and overdeviation lie beyond what the file holds.
  double clipped_percent_of_time = 0;
  std::uint64_t clipped_samples = 0;
};

// dB against the 0 dBr sine of a mean square (of full scale), full scale standing for
// `full_deviation_khz`.
double mpx_power_dbr(double mean_square, double full_deviation_khz);

MpxPower measure_mpx_power(const ChannelLevels& levels, int sample_rate_hz, std::size_t frames,
                           double full_deviation_khz);

}  // namespace mpxcheck
