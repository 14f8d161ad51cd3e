// Every figure the reports show, defined once: its JSON key, its name in the text reports, its
// unit, the printf format each report prints it with, and the JSON objects that hold it. The
// text, JSON, live, proof and HTML reports take these from here; the reference guide's key
// tables are checked against it (figure_schema_test.cpp).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reporting/json_writer.h"

namespace mpxcheck {

// Every figure, in the order of the schema. The file's figures come first, in the order the
// file's JSON lists them; then those only a live second or the proof reports.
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
  overdeviation_samples,
  overdeviation_longest_ms,
  clipped_percent_of_time,
  clipped_samples,
  subcarrier_frequency_hz,
  subcarrier_level_percent,
  pilot_channel_peak_percent,
  subcarrier_channel_peak_percent,
  // A live second's own.
  time_s,
  length_s,
  mpx_power_dbr,
  // The proof's own: its head, each frequency's point, and the noise.
  reference_hz,
  deemphasis_us,
  frequency_hz,
  left_response_db,
  right_response_db,
  left_thd_n_percent,
  right_thd_n_percent,
  left_thd_percent,
  right_thd_percent,
  left_to_right_separation_db,
  right_to_left_separation_db,
  crosstalk_main_to_sub_db,
  crosstalk_main_to_sub_quadrature_db,
  crosstalk_sub_to_main_db,
  subcarrier_suppression_db,
  subcarrier_residue_percent,
  left_snr_db,
  right_snr_db,
  mono_snr_db,
  left_snr_a_db,
  right_snr_a_db,
  mono_snr_a_db,
  start_s,
  // A proof made from a coder's audio inputs: the level that gives 100 % modulation.
  left_input_sensitivity_dbfs,
  right_input_sensitivity_dbfs,
  // The alignment loop's correction: what the printed Settings line gives, and the sum leak.
  best_separation_db,
  best_separation_left_to_right_db,
  best_separation_right_to_left_db,
  sum_leak_in_phase_percent,
  sum_leak_quadrature_percent,
  count
};
inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::count);
// The figures of a file's report (Figures, figures_of): the keys before time_s.
inline constexpr std::size_t file_key_count = static_cast<std::size_t>(Key::time_s);

// The JSON objects a figure is a key of.
enum JsonObject : unsigned {
  in_file_json = 1,          // a file's report, and a live stream's summary
  in_live_json = 2,          // a live second's line
  in_proof_json = 4,         // the report's "proof" object
  in_proof_point_json = 8,   // one frequency's object in the proof's "points"
  in_proof_noise_json = 16,  // the proof's "noise" object
  in_correction_json = 32,   // the alignment loop's "correction" object
};

// One figure. A format is null where that report does not print the figure alone (it may still
// be part of a line of several figures, which its report writes).
struct FigureDefinition {
  Key key = Key::count;
  std::string_view json_key;
  std::string_view label;  // its name in the text reports
  std::string_view unit;
  // A level in percent of full scale: the file's text report adds it in dBFS.
  bool level = false;
  // A count (of samples): the JSON gives every digit, not nine.
  bool count = false;
  const char* file_format = nullptr;   // a file's text report (and a live summary's, and the
                                       // alignment loop's lines)
  const char* live_format = nullptr;   // a live second's line
  const char* proof_format = nullptr;  // the proof's text table and lines
  const char* html_format = nullptr;   // the proof's HTML page
  unsigned json = 0;                   // JsonObject bits
};

std::span<const FigureDefinition> figure_schema();
const FigureDefinition& figure(Key key);

// A figure's value, null where it does not apply.
struct FigureValue {
  Key key;
  std::optional<double> value;
};

// The figure as a JSON member named by its key, and its value alone.
JsonMember json_figure(Key key, std::optional<double> value);
std::string json_figure_value(const FigureDefinition& definition, std::optional<double> value);

// A figure's text in one of its formats: "n/a" for a value a double cannot hold (inf, nan), as the
// JSON gives null, so that no report ever prints inf or nan.
std::string shown_figure(const char* format, double value);

// Appends each figure as a JSON member named by its key, in the order given.
void add_json_figures(std::vector<JsonMember>& members, std::initializer_list<FigureValue> values);
std::string json_figures_object(std::initializer_list<FigureValue> values);

}  // namespace mpxcheck
