#include "analysis/verdict.h"

#include <cmath>

#include "analysis/dsp/broadcast.h"
#include "text_format.h"

namespace mpxcheck {

namespace {

// Figures are judged as the report prints them, to three decimals: a pilot that reads
// "8.000 %" is within 8 % to 10 % even if dither put the exact value a hair below.
double as_printed(double value) { return std::round(value * 1000.0) / 1000.0; }

void judge_pilot_frequency(double frequency_hz, Verdict& verdict) {
  if (!pilot_frequency_within(frequency_hz)) {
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

// A recording that clipped fails, however little: three significant digits, so that a few runs in
// an hour still show.
void judge_clipping(double clipped_percent_of_time, Verdict& verdict) {
  if (clipped_percent_of_time > 0) {
    verdict.failures.push_back(format_text(
        "the recording clipped: %.3g %% of the time at full scale", clipped_percent_of_time));
  }
}

}  // namespace

bool pilot_frequency_within(double frequency_hz) {
  return std::abs(as_printed(frequency_hz) - pilot_frequency_hz) <= pilot_frequency_tolerance_hz;
}

bool pilot_injection_within(double injection_percent) {
  const double injection = as_printed(injection_percent);
  return injection >= pilot_level_min_percent && injection <= pilot_level_max_percent;
}

Verdict judge_multiplex(const MultiplexMeasurement& m, const MpxPower& power,
                        std::optional<double> power_limit_dbr, double full_deviation_khz,
                        bool judge_pilot_injection) {
  Verdict verdict;
  // First: where the recorder clipped, the other figures are not the signal's.
  judge_clipping(power.clipped_percent_of_time, verdict);
  // Percent of 75 kHz of deviation from a magnitude of full scale.
  const double of_maximum = 100.0 * full_deviation_khz / maximum_deviation_khz;
  if (!m.pilot_frequency_hz || !m.pilot_level) {
    verdict.failures.push_back("no 19 kHz pilot found");
  } else {
    judge_pilot_frequency(*m.pilot_frequency_hz, verdict);
    const double injection = as_printed(*m.pilot_level * of_maximum);
    if (judge_pilot_injection && !pilot_injection_within(injection)) {
      verdict.failures.push_back(
          format_text("pilot injection %.3f %% of 75 kHz outside %.0f %% to %.0f %%", injection,
                      pilot_level_min_percent, pilot_level_max_percent));
    }
  }
  if (!std::isfinite(m.composite_peak * of_maximum)) {
    // Samples near the largest double: the deviation overflows, and is no figure to print.
    verdict.failures.push_back("peak deviation beyond what can be computed, above 75 kHz");
  } else if (as_printed(m.composite_peak * of_maximum) > composite_peak_max_percent) {
    verdict.failures.push_back(
        format_text("peak deviation %.2f kHz (%.3f %% of 75 kHz) above 75 kHz",
                    m.composite_peak * full_deviation_khz, m.composite_peak * of_maximum));
  } else {
    // Within 75 kHz, but beyond what the file's format can hand to a converter unclipped.
    judge_peak("composite", m.composite_peak, verdict);
  }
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

void judge_seconds_without_pilot(std::size_t seconds, Verdict& verdict) {
  if (seconds > 0) {
    verdict.failures.push_back(format_text("%.0f second%s without a 19 kHz pilot",
                                           static_cast<double>(seconds), seconds == 1 ? "" : "s"));
  }
}

Verdict judge_calibration(const CalibrationMeasurement& m) {
  Verdict verdict;
  judge_clipping(m.clipped_percent_of_time, verdict);
  judge_pilot_frequency(m.pilot_frequency_hz, verdict);
  judge_peak("19 kHz channel", m.pilot_channel_peak, verdict);
  judge_peak("38 kHz channel", m.subcarrier_channel_peak, verdict);
  return verdict;
}

}  // namespace mpxcheck
