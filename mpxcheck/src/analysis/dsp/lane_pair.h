// Sums kept in lanes, two lanes to a vector register.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpxcheck {

// Two adjacent lanes of a sum kept in lanes (partial sums that do not wait for one another),
// held in one SSE2 register on x86-64 and as two doubles elsewhere. Written with it, a loop keeps
// its lanes in registers; written with an array of lanes, the compiler moved them through memory
// and took three times as long. Each lane's arithmetic is the same either way: so are the sums,
// to the last bit.
struct LanePair {
#if defined(__SSE2__)
  __m128d v;

  static LanePair zero() { return {_mm_setzero_pd()}; }
  static LanePair load(const double* p) { return {_mm_loadu_pd(p)}; }
  void store(double* p) const { _mm_storeu_pd(p, v); }
  friend LanePair operator+(LanePair a, LanePair b) { return {_mm_add_pd(a.v, b.v)}; }
  friend LanePair operator-(LanePair a, LanePair b) { return {_mm_sub_pd(a.v, b.v)}; }
  friend LanePair operator*(LanePair a, LanePair b) { return {_mm_mul_pd(a.v, b.v)}; }
  friend LanePair operator-(LanePair a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }
#else
  double first;
  double second;

  static LanePair zero() { return {0.0, 0.0}; }
  static LanePair load(const double* p) { return {p[0], p[1]}; }
  void store(double* p) const {
    p[0] = first;
    p[1] = second;
  }
  friend LanePair operator+(LanePair a, LanePair b) {
    return {a.first + b.first, a.second + b.second};
  }
  friend LanePair operator-(LanePair a, LanePair b) {
    return {a.first - b.first, a.second - b.second};
  }
  friend LanePair operator*(LanePair a, LanePair b) {
    return {a.first * b.first, a.second * b.second};
  }
  friend LanePair operator-(LanePair a) { return {-a.first, -a.second}; }
#endif
};

}  // namespace mpxcheck
