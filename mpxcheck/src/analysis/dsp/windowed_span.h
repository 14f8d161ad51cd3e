// Phasors at any frequency, since test tones and pilots rarely sit on an FFT bin.
#pragma once

#include <complex>
#include <memory>
#include <span>
#include <vector>

namespace mpxcheck {

// A stretch of samples multiplied by a Hann window, ready for evaluating its Fourier transform at
// any frequency (not only at FFT bins). Phases are counted from the middle of the stretch, which
// keeps them insensitive to a small error in the frequency they are evaluated at.
struct WindowedSpan {
  std::unique_ptr<double[]> weighted;  // sample times window, `size` of them
  std::size_t size = 0;
  double sample_rate_hz = 0;
  double middle_index = 0;
  double window_sum = 0;
};

WindowedSpan make_windowed_span(std::span<const double> samples, double sample_rate_hz);

// Complex amplitude of the component at `frequency_hz`: a stretch holding a·cos(2π f t + θ), t in
// seconds from its middle, gives a·e^(jθ). A sine a·sin(2π f t + θ) thus gives a·e^(j(θ - π/2)).
std::complex<double> phasor_at(const WindowedSpan& span, double frequency_hz);

// The phasors at several frequencies, each exactly as phasor_at gives it, in one pass over the
// stretch.
std::vector<std::complex<double>> phasors_at(const WindowedSpan& span,
                                             std::span<const double> frequencies_hz);

}  // namespace mpxcheck
