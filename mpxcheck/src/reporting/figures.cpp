#include "reporting/figures.h"

#include <cmath>

#include "analysis/dsp/broadcast.h"

namespace mpxcheck {

namespace {

using Value = std::optional<double>;
using MultiplexFill = Value (*)(const Analysis&, const MultiplexMeasurement&);
using CalibrationFill = Value (*)(const Analysis&, const CalibrationMeasurement&);

// How a multiplex file and a calibration file fill one figure; a kind without a fill gives null.
struct FigureKey {
  Key key;
  MultiplexFill multiplex = nullptr;
  CalibrationFill calibration = nullptr;
};

Value percent(double level) { return level * 100.0; }
Value percent(std::optional<double> level) {
  if (!level) return std::nullopt;
  return *level * 100.0;
}
// A level in full scale as percent of 75 kHz of deviation.
Value of_maximum_deviation(const Analysis& a, std::optional<double> level) {
  if (!level) return std::nullopt;
  return *level * a.full_deviation_khz / maximum_deviation_khz * 100.0;
}
Value channel_number(std::size_t index) { return static_cast<double>(index + 1); }
Value seconds_at(const Analysis& a, std::size_t sample) {
  return static_cast<double>(sample) / a.sample_rate_hz;
}

using A = const Analysis&;
using M = const MultiplexMeasurement&;
using C = const CalibrationMeasurement&;

constexpr FigureKey figure_keys[] = {
    // A calibration file has no composite signal: its 19 kHz tone is in pilot_channel.
    {Key::composite_channel, [](A, M m) { return channel_number(m.channel); }},
    {Key::pilot_channel, nullptr, [](A, C c) { return channel_number(c.pilot_channel); }},
    {Key::subcarrier_channel, nullptr, [](A, C c) { return channel_number(c.subcarrier_channel); }},
    {Key::analysed_start_s, [](A a, M m) { return seconds_at(a, m.analysed.begin); },
     [](A a, C c) { return seconds_at(a, c.analysed.begin); }},
    {Key::analysed_end_s, [](A a, M m) { return seconds_at(a, m.analysed.end); },
     [](A a, C c) { return seconds_at(a, c.analysed.end); }},
    {Key::pilot_frequency_hz, [](A, M m) { return m.pilot_frequency_hz; },
     [](A, C c) { return Value(c.pilot_frequency_hz); }},
    {Key::pilot_level_percent, [](A, M m) { return percent(m.pilot_level); },
     [](A, C c) { return percent(c.pilot_level); }},
    // Deviation figures judged against ITU-R BS.450 are in percent of 75 kHz, whatever full
    // scale stands for.
    {Key::pilot_injection_percent, [](A a, M m) { return of_maximum_deviation(a, m.pilot_level); }},
    {Key::tone_frequency_hz, [](A, M m) { return m.tone_frequency_hz; }},
    {Key::left_level_percent, [](A, M m) { return percent(m.left_level); }},
    {Key::right_level_percent, [](A, M m) { return percent(m.right_level); }},
    {Key::sum_level_percent, [](A, M m) { return percent(m.sum_level); }},
    {Key::difference_level_percent, [](A, M m) { return percent(m.difference_level); }},
    {Key::separation_left_to_right_db, [](A, M m) { return m.separation_left_to_right_db; }},
    {Key::separation_right_to_left_db, [](A, M m) { return m.separation_right_to_left_db; }},
    // A multiplex file's phase is known to within 180 degrees, a calibration file's fully.
    {Key::subcarrier_phase_deg, [](A, M m) { return m.subcarrier_phase_deg; },
     [](A, C c) { return Value(c.subcarrier_phase_deg); }},
    {Key::difference_gain_error_percent, [](A, M m) { return m.difference_gain_error_percent; }},
    {Key::residual_38k_percent, [](A, M m) { return percent(m.residual_38k_level); }},
    {Key::composite_peak_percent, [](A, M m) { return percent(m.composite_peak); }},
    // ITU-R BS.412 MPX power and deviation, for a multiplex file.
    {Key::mpx_power_max_dbr, [](A a, M) { return Value(a.mpx_power->max_dbr); }},
    {Key::mpx_power_max_start_s, [](A a, M) { return Value(a.mpx_power->max_start_s); }},
    {Key::mpx_power_window_s, [](A a, M) { return Value(a.mpx_power->window_s); }},
    {Key::peak_deviation_khz, [](A a, M) { return Value(a.mpx_power->peak_deviation_khz); }},
    {Key::peak_deviation_percent,
     [](A a, M m) { return of_maximum_deviation(a, m.composite_peak); }},
    {Key::overdeviation_percent_of_time,
     [](A a, M) { return Value(a.mpx_power->overdeviation_percent_of_time); }},
    {Key::overdeviation_samples,
     [](A a, M) { return Value(static_cast<double>(a.mpx_power->overdeviated_samples)); }},
    {Key::overdeviation_longest_ms,
     [](A a, M) { return Value(a.mpx_power->overdeviation_longest_ms); }},
    {Key::clipped_percent_of_time,
     [](A a, M) { return Value(a.mpx_power->clipped_percent_of_time); },
     [](A, C c) { return Value(c.clipped_percent_of_time); }},
    {Key::clipped_samples,
     [](A a, M) { return Value(static_cast<double>(a.mpx_power->clipped_samples)); },
     [](A, C c) { return Value(static_cast<double>(c.clipped_samples)); }},
    {Key::subcarrier_frequency_hz, nullptr,
     [](A, C c) { return Value(c.subcarrier_frequency_hz); }},
    {Key::subcarrier_level_percent, nullptr, [](A, C c) { return percent(c.subcarrier_level); }},
    {Key::pilot_channel_peak_percent, nullptr,
     [](A, C c) { return percent(c.pilot_channel_peak); }},
    {Key::subcarrier_channel_peak_percent, nullptr,
     [](A, C c) { return percent(c.subcarrier_channel_peak); }},
};

constexpr bool every_key_once_in_order() {
  if (std::size(figure_keys) != file_key_count) return false;
  for (std::size_t i = 0; i < file_key_count; ++i) {
    if (figure_keys[i].key != static_cast<Key>(i)) return false;
  }
  return true;
}
static_assert(every_key_once_in_order(), "figure_keys lists every file figure once, in order");

}  // namespace

Figures figures_of(const Analysis& analysis) {
  Figures figures;
  for (const FigureKey& entry : figure_keys) {
    Value value;
    if (analysis.multiplex && entry.multiplex) {
      value = entry.multiplex(analysis, *analysis.multiplex);
    } else if (analysis.calibration && entry.calibration) {
      value = entry.calibration(analysis, *analysis.calibration);
    }
    // A figure a double cannot hold (the power of samples near 1e300 overflows) is not printed
    // as inf: it is left empty, as in the JSON.
    if (value && !std::isfinite(*value)) value.reset();
    figures.values[static_cast<std::size_t>(entry.key)] = value;
  }
  return figures;
}

}  // namespace mpxcheck
