// The maximum of a smooth function on an interval, for the frequency searches.
#pragma once

#include <cmath>

namespace mpxcheck {

// The smaller part of a golden section, (3 - sqrt(5)) / 2.
inline constexpr double golden_step = 0.3819660112501051;

// Brent's search for the maximum of a function unimodal on [low, high] (R. P. Brent, Algorithms
// for Minimization without Derivatives, 1973): a parabola through the three best points where it
// behaves, a golden-section step where it does not. Near a spectral line's peak the power is
// smooth, so it needs far fewer evaluations than golden sections alone. Returns a point within
// `tolerance` of the maximum.
template <typename Function>
double maximise(Function f, double low, double high, double tolerance) {
  const double step_floor = 0.25 * tolerance;   // smallest step taken
  double x = low + golden_step * (high - low);  // best point so far
  double w = x;                                 // second best
  double v = x;                                 // previous value of w
  double fx = f(x);
  double fw = fx;
  double fv = fx;
  double step = 0;        // the last step taken
  double older_step = 0;  // the step before it
  for (;;) {
    const double middle = 0.5 * (low + high);
    if (std::abs(x - middle) <= 2 * step_floor - 0.5 * (high - low)) return x;
    bool golden = true;
    if (std::abs(older_step) > step_floor) {
      // The vertex of the parabola through (x, fx), (w, fw), (v, fv), as x + p / q.
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) {
        p = -p;
      } else {
        q = -q;
      }
      // Taken only inside the bracket and when it moves less than half the step before last,
      // so that the search keeps shrinking.
      if (std::abs(p) < std::abs(0.5 * q * older_step) && p > q * (low - x) && p < q * (high - x)) {
        older_step = step;
        step = p / q;
        const double u = x + step;
        if (u - low < 2 * step_floor || high - u < 2 * step_floor) {
          step = x < middle ? step_floor : -step_floor;
        }
        golden = false;
      }
    }
    if (golden) {
      older_step = x >= middle ? low - x : high - x;
      step = golden_step * older_step;
    }
    const double u =
        std::abs(step) >= step_floor ? x + step : x + (step > 0 ? step_floor : -step_floor);
    const double fu = f(u);
    if (fu >= fx) {
      (u >= x ? low : high) = x;
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      (u < x ? low : high) = u;
      if (fu >= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu >= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
}

}  // namespace mpxcheck
