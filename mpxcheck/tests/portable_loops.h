// Tests that hold the processor's widest loops (AVX2) to the portable ones.
#pragma once

#include "os/processor.h"

namespace mpxcheck {

// While it lives, the hot loops keep to their portable versions (no AVX2): for tests that check
// that both versions give the same results. On a processor without AVX2 both runs take the
// portable loops, and such a test compares them with themselves.
struct PortableLoopsOnly {
  PortableLoopsOnly() { allow_avx2(false); }
  ~PortableLoopsOnly() { allow_avx2(true); }
  PortableLoopsOnly(const PortableLoopsOnly&) = delete;
  PortableLoopsOnly& operator=(const PortableLoopsOnly&) = delete;
};

}  // namespace mpxcheck
