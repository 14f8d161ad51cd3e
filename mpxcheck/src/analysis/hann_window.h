// The one window both the spectrum and the single-frequency phasors use, so their levels agree.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>

namespace mpxcheck {

// Weight of sample i of n under a Hann window, sin²(π (i + ½) / n): symmetric about the middle
// of the stretch, never exactly zero at its ends, so every sample counts.
inline double hann_weight(std::size_t i, std::size_t n) {
  const double s =
      std::sin(std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
  return s * s;
}

}  // namespace mpxcheck
