// The frequency of a tone to a small fraction of a millihertz, as the maximum of its spectral
// power between FFT bins.
#pragma once

#include <span>

#include "analysis/dsp/windowed_span.h"

namespace mpxcheck {

// One spectral line that moves with a tone of frequency f: it sits at offset_hz + sign·f. The tone
// itself is {0, 1}; the lower and upper sidebands of a 38 kHz subcarrier are {38000, -1} and
// {38000, 1}.
struct LineOffset {
  double offset_hz = 0;
  double sign = 1;
};

// The frequency near `estimate_hz` that maximises the summed power of `lines` under a Hann window
// (the power phasor_at gives): the least-squares frequency of a tone (and of the sidebands it
// makes). The estimate must lie within about 4 Hz; it is refined on ever longer stretches from
// the middle of `samples`, each bracketing the peak inside its window's main lobe, to a small
// fraction of a millihertz.
// `whole`, when given, is make_windowed_span(samples), made once for several searches.
double refine_frequency(std::span<const double> samples, double sample_rate_hz, double estimate_hz,
                        std::span<const LineOffset> lines, const WindowedSpan* whole = nullptr);

}  // namespace mpxcheck
