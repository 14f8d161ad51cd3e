#include "os/processor.h"

#include <atomic>

namespace mpxcheck {

namespace {

std::atomic<bool> avx2_allowed{true};

bool processor_has_avx2() {
#if MPXCHECK_AVX2_CODE
  // The compiler's run-time library asks the processor (CPUID), and the system whether it saves
  // the wide registers between threads (XGETBV).
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

bool use_avx2() {
  static const bool has = processor_has_avx2();
  return has && avx2_allowed.load(std::memory_order_relaxed);
}

void allow_avx2(bool allowed) { avx2_allowed.store(allowed, std::memory_order_relaxed); }

}  // namespace mpxcheck
