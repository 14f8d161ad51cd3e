/*
 * Builds the description of the spectrum plot from an analysis result: a title, the spectra to
 * draw as traces and labelled frequency markers. plot_for uses the multiplex measurement when
 * there is one, and otherwise the calibration measurement. With neither, it returns the plot with
 * an empty title and no traces or markers. Traces point at spectra inside the analysis rather than
 * holding their own, so the plot is only usable while the analysis lives. The helpers only format
 * text for the title and labels.
 */
#include "reporting/plot_request.h"

#include "text_format.h"

namespace mpxcheck {

namespace {

// Three decimals in kHz: 19000 Hz becomes "19.000 kHz".
std::string kilohertz(double frequency_hz) {
  return format_text("%.3f kHz", frequency_hz / 1000.0);
}

std::string averaging(const Spectrum& spectrum) {
  return "Hann window, " + std::to_string(spectrum.fft_size) + "-point FFT, " +
         std::to_string(spectrum.averages) + " averages";
}

// "1.050 s to 3.950 s": where in the file the spectrum was taken.
std::string seconds_of(const Analysis& analysis, SampleSpan span) {
  return format_text("%.3f s to %.3f s", static_cast<double>(span.begin) / analysis.sample_rate_hz,
                     static_cast<double>(span.end) / analysis.sample_rate_hz);
}

}  // namespace

SpectrumPlot plot_for(const Analysis& analysis) {
  SpectrumPlot plot;
  if (analysis.multiplex) {
    const MultiplexMeasurement& m = *analysis.multiplex;
    // Channels are numbered from 0 in the measurement but shown from 1, hence the + 1.
    plot.title = analysis.file_name + ", channel " + std::to_string(m.channel + 1) + ", " +
                 seconds_of(analysis, m.analysed) + " (" + averaging(m.spectrum) + ")";
    plot.traces.push_back({&m.spectrum, "composite", "#1f5fbf"});
    // Without a pilot there is no subcarrier and no tone to mark.
    const double pilot = m.pilot_frequency_hz.value_or(0);
    if (m.pilot_frequency_hz) {
      plot.markers.push_back({pilot, "pilot " + kilohertz(pilot)});
      plot.markers.push_back({2 * pilot, "subcarrier " + kilohertz(2 * pilot)});
    }
    if (m.tone_frequency_hz) {
      const double tone = *m.tone_frequency_hz;
      plot.markers.push_back({tone, "tone (L+R) " + kilohertz(tone)});
      // The sidebands lie the tone's frequency either side of twice the pilot: a 19 kHz pilot and
      // a 1 kHz tone put them at 37 and 39 kHz.
      plot.markers.push_back({2 * pilot - tone, "lower sideband " + kilohertz(2 * pilot - tone)});
      plot.markers.push_back({2 * pilot + tone, "upper sideband " + kilohertz(2 * pilot + tone)});
    }
  } else if (analysis.calibration) {
    const CalibrationMeasurement& m = *analysis.calibration;
    plot.title = analysis.file_name + ", calibration, " + seconds_of(analysis, m.analysed) + " (" +
                 averaging(m.pilot_spectrum) + ")";
    // Each calibration channel gets its own trace and colour, its number again shown from 1.
    plot.traces.push_back({&m.pilot_spectrum,
                           "channel " + std::to_string(m.pilot_channel + 1) + " (19 kHz)",
                           "#1f5fbf"});
    plot.traces.push_back({&m.subcarrier_spectrum,
                           "channel " + std::to_string(m.subcarrier_channel + 1) + " (38 kHz)",
                           "#2a9d3a"});
    plot.markers.push_back({m.pilot_frequency_hz, "pilot " + kilohertz(m.pilot_frequency_hz)});
    plot.markers.push_back(
        {m.subcarrier_frequency_hz, "subcarrier " + kilohertz(m.subcarrier_frequency_hz)});
  }
  return plot;
}

}  // namespace mpxcheck
