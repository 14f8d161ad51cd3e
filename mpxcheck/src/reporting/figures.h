// The list of reported figures, so the text report and the JSON cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "analysis/analyse_file.h"

namespace mpxcheck {

// Every figure mpxcheck reports, in the order the JSON lists them. The JSON key of each is its
// name here; figure_keys (figures.cpp) says how each kind of file fills it.
enum class Key {
  composite_channel,
  pilot_channel,
  subcarrier_channel,
  analysed_start_s,
  analysed_end_s,
  pilot_frequency_hz,
  pilot_level_percent,
  pilot_injection_percent,
  tone_frequency_hz,
  left_level_percent,
  right_level_percent,
  sum_level_percent,
  difference_level_percent,
  separation_left_to_right_db,
  separation_right_to_left_db,
  subcarrier_phase_deg,
  difference_gain_error_percent,
  residual_38k_percent,
  composite_peak_percent,
  mpx_power_max_dbr,
  mpx_power_max_start_s,
  mpx_power_window_s,
  peak_deviation_khz,
  peak_deviation_percent,
  overdeviation_percent_of_time,
  clipped_percent_of_time,
  subcarrier_frequency_hz,
  subcarrier_level_percent,
  pilot_channel_peak_percent,
  subcarrier_channel_peak_percent,
  count
};
inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::count);

std::string_view key_name(Key key);

// The figures of one analysis, in the units their keys name; empty where a figure does not apply
// to the file (the JSON's null, the text report's "n/a" or a line left out).
struct Figures {
  std::array<std::optional<double>, key_count> values;

  std::optional<double> operator[](Key key) const { return values[static_cast<std::size_t>(key)]; }
};

Figures figures_of(const Analysis& analysis);

}  // namespace mpxcheck
