/*
 * Measures a calibration recording. It finds the strongest line near 19 kHz in the pilot channel's
 * averaged spectrum, then searches the subcarrier channel only within
 * calibration_tone_tolerance_hz of twice that frequency. fit_tone refines each tone's frequency
 * and reads its phasor over the stretch both channels share. The subcarrier's sine phase minus
 * twice the pilot's gives the reported phase. A missing tone throws CheckError.
 */
#include "analysis/decoding/calibration_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/dsp/broadcast.h"
#include "analysis/dsp/frequency_search.h"
#include "analysis/dsp/windowed_span.h"
#include "check_error.h"

namespace mpxcheck {

namespace {

// Frequency, amplitude and sine phase (radians, from the middle of the stretch) of the tone near
// `estimate_hz`.
struct ToneFit {
  double frequency_hz = 0;
  double level = 0;
  double sine_phase = 0;
};

ToneFit fit_tone(std::span<const double> samples, double rate_hz, double estimate_hz) {
  const LineOffset line[] = {{0.0, 1.0}};
  ToneFit fit;
  fit.frequency_hz = refine_frequency(samples, rate_hz, estimate_hz, line);
  const std::complex<double> phasor =
      phasor_at(make_windowed_span(samples, rate_hz), fit.frequency_hz);
  fit.level = std::abs(phasor);
  // A sine sin(ωt + ψ) has the phasor angle ψ - π/2, so π/2 is added back to get the sine's own
  // phase.
  fit.sine_phase = std::arg(phasor) + 0.5 * std::numbers::pi;
  return fit;
}

}  // namespace

CalibrationMeasurement analyse_calibration(const CalibrationInput& input) {
  CalibrationMeasurement m;
  m.pilot_channel = input.layout.composite_channel;
  m.subcarrier_channel = input.layout.subcarrier_channel;
  m.analysed = input.analysed;
  m.pilot_channel_peak = input.pilot_channel_peak;
  m.subcarrier_channel_peak = input.subcarrier_channel_peak;
  const double rate = input.sample_rate_hz;
  const std::span<const double> pilot_samples = input.pilot_samples;
  const std::span<const double> subcarrier_samples = input.subcarrier_samples;
  // The spectra are stored in the measurement as well as searched for the two peaks.
  m.pilot_spectrum = averaged_spectrum(pilot_samples, rate);
  m.subcarrier_spectrum = averaged_spectrum(subcarrier_samples, rate);

  const std::optional<SpectralPeak> pilot_peak =
      strongest_peak(m.pilot_spectrum, pilot_frequency_hz - pilot_search_half_width_hz,
                     pilot_frequency_hz + pilot_search_half_width_hz);
  if (!pilot_peak) throw CheckError("no 19 kHz tone found in the pilot channel");
  // The search is centred on twice the measured pilot rather than a fixed 38 kHz, so a recording
  // whose clock runs off still finds its subcarrier.
  const std::optional<SpectralPeak> subcarrier_peak = strongest_peak(
      m.subcarrier_spectrum, 2 * pilot_peak->frequency_hz - calibration_tone_tolerance_hz,
      2 * pilot_peak->frequency_hz + calibration_tone_tolerance_hz);
  if (!subcarrier_peak) throw CheckError("no 38 kHz tone found in the subcarrier channel");

  const ToneFit pilot = fit_tone(pilot_samples, rate, pilot_peak->frequency_hz);
  const ToneFit subcarrier = fit_tone(subcarrier_samples, rate, subcarrier_peak->frequency_hz);
  m.pilot_frequency_hz = pilot.frequency_hz;
  m.pilot_level = pilot.level;
  m.subcarrier_frequency_hz = subcarrier.frequency_hz;
  m.subcarrier_level = subcarrier.level;
  // The phase is wrapped by whole turns to within ±π. For example, a subcarrier at 0.2 rad and a
  // pilot at 3.2 rad give 0.2 - 6.4 = -6.2, which wraps to about 0.083 rad, or 4.8°.
  const double phase =
      std::remainder(subcarrier.sine_phase - 2 * pilot.sine_phase, 2 * std::numbers::pi);
  m.subcarrier_phase_deg = phase * 180.0 / std::numbers::pi;
  return m;
}

}  // namespace mpxcheck
