// Draws MPX power over time, so a limit overrun can be seen where it happens.
#pragma once

#include <optional>
#include <string>

#include "analysis/levels/mpx_power.h"

namespace mpxcheck {

struct PowerPlot {
  std::string title;
  const MpxPower* power = nullptr;
  double duration_s = 0;
  double time_origin_s = 0;  // where in the file the time axis starts (its 0), when not at 0
  double full_deviation_khz = default_full_deviation_khz;
  std::optional<double> limit_dbr;  // drawn as the limit; without it, the 0 dBr reference
};

// An SVG drawing of the MPX power of each 60-s window (at the window's middle) over time, with
// the limit line, and below it the peak deviation of each second with the 100 % line.
std::string render_power_svg(const PowerPlot& plot);

}  // namespace mpxcheck
