#include "analysis/dsp/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace mpxcheck {

namespace {

// The largest error of an n-point transform of cos(2π k0 i / n + θ) against its two lines,
// (n/2)·e^(±jθ) at bins k0 and n - k0 (only k0 among the bins kept), zero elsewhere.
double largest_error(std::size_t n, std::size_t k0, double phase) {
  RealFft fft(n);
  const std::span<double> input = fft.input();
  for (std::size_t i = 0; i < n; ++i) {
    input[i] = std::cos(
        2 * std::numbers::pi * static_cast<double>(k0 * i % n) / static_cast<double>(n) + phase);
  }
  fft.execute();
  double error = 0;
  for (std::size_t k = 0; k < fft.output().size(); ++k) {
    const std::complex<double> expected =
        k == k0 ? std::polar(0.5 * static_cast<double>(n), phase) : 0.0;
    error = std::max(error, std::abs(fft.output()[k] - expected));
  }
  return error / static_cast<double>(n);
}

}  // namespace

TEST(RealFftTest, TransformsOfOneLengthAndManyAgree) {
  // More lengths than the plans kept, twice over, so that kept plans are used, dropped and made
  // again; odd and smooth lengths, short and long.
  const std::vector<std::size_t> lengths = {16, 1000, 4096, 768000, 65536, 48000, 17};
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::size_t n : lengths) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", pass " + std::to_string(pass));
      EXPECT_LT(largest_error(n, n / 7, 0.3 + pass), 1e-12);
    }
  }
}

TEST(RealFftTest, TransformsOnSeveralThreadsAtOnce) {
  // Plans made and dropped by several threads at once: each must still get its own right answer.
  std::vector<double> errors(4, 1.0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < errors.size(); ++t) {
    threads.emplace_back([t, &errors] {
      double worst = 0;
      for (std::size_t round = 0; round < 20; ++round) {
        const std::size_t n = 512 + 64 * ((t + round) % 6);
        worst = std::max(worst, largest_error(n, 1 + round, 0.1 * static_cast<double>(t)));
      }
      errors[t] = worst;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < errors.size(); ++t) EXPECT_LT(errors[t], 1e-12) << "thread " << t;
}

}  // namespace mpxcheck
