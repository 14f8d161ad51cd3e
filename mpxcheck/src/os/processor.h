// The vector instructions of the processor the program runs on, for the few hot loops that have
// a second version for wider registers. Both versions give the same results to the last bit: the
// wider one keeps the same partial sums in the same order, only more of them to a register, and
// is built without fused multiply-add, which would round differently.
#pragma once

// Code for AVX2 is built where the compiler can target it function by function (GCC and Clang on
// x86-64), and run only where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MPXCHECK_AVX2_CODE 1
#else
#define MPXCHECK_AVX2_CODE 0
#endif

namespace mpxcheck {

// True when the processor and the system support AVX2 and the wider loops are allowed.
bool use_avx2();

// Allows the wider loops (the default) or keeps to the portable ones: for tests that compare
// the two on one machine.
void allow_avx2(bool allowed);

}  // namespace mpxcheck
