#include "analysis/verdict.h"

#include <cmath>

#include "analysis/broadcast.h"
#include "text_format.h"

namespace {

// Figures are judged as the report prints them, to three decimals: a pilot that reads
// "8.000 %" is within 8 % to 10 % even if dither put the exact value a hair below.
double as_printed(double value) { return std::round(value * 1000.0) / 1000.0; }

void judge_pilot_frequency(double frequency_hz, Verdict& verdict) {
  if (std::abs(as_printed(frequency_hz) - pilot_frequency_hz) > pilot_frequency_tolerance_hz) {
    verdict.failures.push_back(format_text("pilot frequency %.3f Hz outside %.0f Hz \u00b1 %.0f Hz",
                                           frequency_hz, pilot_frequency_hz,
                                           pilot_frequency_tolerance_hz));
  }
}

void judge_peak(const char* what, double peak, Verdict& verdict) {
  if (as_printed(peak * 100.0) > composite_peak_max_percent) {
    verdict.failures.push_back(std::string(what) + format_text(" peak %.3f %% above %.0f %%",
                                                               peak * 100.0,
                                                               composite_peak_max_percent));
  }
}

}  // namespace

Verdict judge_multiplex(const MultiplexMeasurement& m, const MpxPower& power,
                        std::optional<double> power_limit_dbr) {
  Verdict verdict;
  judge_pilot_frequency(m.pilot_frequency_hz, verdict);
  const double pilot_percent = as_printed(m.pilot_level * 100.0);
  if (pilot_percent < pilot_level_min_percent || pilot_percent > pilot_level_max_percent) {
    verdict.failures.push_back(format_text("pilot level %.3f %% outside %.0f %% to %.0f %%",
                                           pilot_percent, pilot_level_min_percent,
                                           pilot_level_max_percent));
  }
  judge_peak("composite", m.composite_peak, verdict);
  // As printed, to two decimals.
  if (power_limit_dbr && std::round(power.max_dbr * 100.0) / 100.0 > *power_limit_dbr) {
    verdict.failures.push_back(
        std::isfinite(power.max_dbr)
            ? format_text("MPX power %+.2f dBr above the limit of %+.2f dBr", power.max_dbr,
                          *power_limit_dbr)
            : format_text("MPX power beyond what can be computed, above the limit of %+.2f dBr",
                          *power_limit_dbr));
  }
  return verdict;
}

Verdict judge_calibration(const CalibrationMeasurement& m) {
  Verdict verdict;
  judge_pilot_frequency(m.pilot_frequency_hz, verdict);
  judge_peak("19 kHz channel", m.pilot_channel_peak, verdict);
  judge_peak("38 kHz channel", m.subcarrier_channel_peak, verdict);
  return verdict;
}
