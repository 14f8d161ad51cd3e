// Turns measurements into pass or fail, so a broadcast engineer gets one answer with its reasons.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/decoding/calibration_analysis.h"
#include "analysis/decoding/multiplex_analysis.h"
#include "analysis/levels/mpx_power.h"

namespace mpxcheck {

// The outcome of holding a measurement against the broadcast tolerances in broadcast.h.
struct Verdict {
  std::vector<std::string> failures;  // one sentence per figure out of tolerance

  bool pass() const { return failures.empty(); }
};

// The pilot's frequency and its injection in percent of 75 kHz of deviation within the broadcast
// tolerances, judged as the reports print them (to three decimals); the proof's page marks them
// with these, so that it never marks otherwise than the verdict judges.
bool pilot_frequency_within(double frequency_hz);
bool pilot_injection_within(double injection_percent);

// Pilot frequency, pilot injection and peak deviation (in percent of 75 kHz of deviation, with
// full scale standing for `full_deviation_khz`), a composite beyond full scale, clipping by the
// recorder, and the largest 60-s MPX power when a limit is given (test tones exceed 0 dBr by
// design, so there is none by default). A missing pilot fails.
Verdict judge_multiplex(const MultiplexMeasurement& m, const MpxPower& power,
                        std::optional<double> power_limit_dbr, double full_deviation_khz,
                        bool judge_pilot_injection = true);
// Clipping by the recorder, pilot frequency and the peaks of both channels; a calibration pilot is
// loud on purpose, so its level is not judged.
Verdict judge_calibration(const CalibrationMeasurement& m);
// A live stream's seconds without a pilot, which a receiver decodes in mono: any fails.
void judge_seconds_without_pilot(std::size_t seconds, Verdict& verdict);

}  // namespace mpxcheck
