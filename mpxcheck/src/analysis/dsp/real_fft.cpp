#include "analysis/dsp/real_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "analysis/dsp/spectrum.h"
#include "os/huge_pages.h"

namespace mpxcheck {

namespace {

// Lengths whose plans are kept: a run measures stretches of one or two lengths (the four-second
// middle of each stretch, the spectrum's FFT), and a plan of a long length holds megabytes.
constexpr std::size_t kept_plans = 4;

// FFTW's planner is not thread-safe: making and destroying plans goes through this lock.
// Recursive, since dropping a plan from the list while holding it destroys the plan.
std::recursive_mutex& planner_lock() {
  static std::recursive_mutex lock;
  return lock;
}

struct KeptPlan {
  std::size_t n = 0;
  std::shared_ptr<fftw_plan_s> plan;
};

std::shared_ptr<fftw_plan_s> plan_for(std::size_t n, double* input, fftw_complex* output) {
  const std::lock_guard<std::recursive_mutex> guard(planner_lock());
  static std::vector<KeptPlan> kept;  // most recently used last
  const auto found =
      std::find_if(kept.begin(), kept.end(), [n](const KeptPlan& p) { return p.n == n; });
  if (found != kept.end()) {
    std::rotate(found, found + 1, kept.end());
    return kept.back().plan;
  }
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(static_cast<int>(n), input, output, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  if (plan == nullptr) throw std::bad_alloc();
  std::shared_ptr<fftw_plan_s> shared(plan, [](fftw_plan_s* p) {
    const std::lock_guard<std::recursive_mutex> inner(planner_lock());
    fftw_destroy_plan(p);
  });
  if (kept.size() == kept_plans) kept.erase(kept.begin());
  kept.push_back({n, shared});
  return shared;
}

}  // namespace

RealFft::RealFft(std::size_t n) : n_(n) {
  require_fft_memory(n);
  input_ = fftw_alloc_real(n);
  output_ = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(n / 2 + 1));
  if (input_ == nullptr || output_ == nullptr) {
    fftw_free(input_);
    fftw_free(output_);
    throw std::bad_alloc();
  }
  advise_huge_pages(input_, n * sizeof(double));
  advise_huge_pages(output_, (n / 2 + 1) * sizeof(std::complex<double>));
  try {
    plan_ = plan_for(n, input_, reinterpret_cast<fftw_complex*>(output_));
  } catch (...) {
    fftw_free(input_);
    fftw_free(output_);
    throw;
  }
}

RealFft::~RealFft() {
  fftw_free(input_);
  fftw_free(output_);
}

// The buffers are FFTW's own, aligned as those the plan was made with, so the plan runs on them
// (FFTW's new-array execute).
void RealFft::execute() {
  fftw_execute_dft_r2c(plan_.get(), input_, reinterpret_cast<fftw_complex*>(output_));
}

}  // namespace mpxcheck
