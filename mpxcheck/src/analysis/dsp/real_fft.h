// A real-to-complex FFT through FFTW, planned once per length.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

struct fftw_plan_s;

namespace mpxcheck {

// An n-point real FFT with its buffers. FFTW computes a plan's twiddle factors when it makes it,
// which for a four-second stretch took longer than the transform itself; the plans of the last
// few lengths are kept and shared, so that stretch after stretch of one length is planned once.
// A class: it owns FFTW's buffers. Throws std::bad_alloc when their memory is not there (FFTW
// itself would end the process).
class RealFft {
 public:
  explicit RealFft(std::size_t n);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  // n samples in; execute() may overwrite them.
  std::span<double> input() { return {input_, n_}; }
  // Bins 0 to n/2, after execute().
  std::span<const std::complex<double>> output() const { return {output_, n_ / 2 + 1}; }
  void execute();

 private:
  std::size_t n_ = 0;
  double* input_ = nullptr;
  std::complex<double>* output_ = nullptr;
  std::shared_ptr<fftw_plan_s> plan_;
};

}  // namespace mpxcheck
