// Whole kernels built in one call, for the tests and the benchmarks: the program itself builds
// its kernel chunk by chunk (KernelBuild) and writes the file behind it.
#pragma once

#include <ostream>

#include "core/generator_settings.h"
#include "synth/kernel_frames.h"
#include "synth/quantiser.h"

namespace mpx {

// Fills all 192000 frames on the calling thread and prints "MPX kernel created". Leaves
// settings.time_accumulator at the clock after the last frame and `dither` after the last draw.
void build_mpx_kernel(GeneratorSettings& settings, KernelBuffer& kernel, RandomSource& dither,
                      std::ostream& out);

// The same for the calibration kernel; prints "Calibration kernel created".
void build_calibration_kernel(GeneratorSettings& settings, KernelBuffer& kernel,
                              RandomSource& dither, std::ostream& out);

// Builds the whole kernel on two threads and prints its message: the same bytes, the same
// clock and dither afterwards, as build_mpx_kernel or build_calibration_kernel.
void build_kernel(GeneratorSettings& settings, KernelBuffer& kernel, RandomSource& dither,
                  std::ostream& out);

}  // namespace mpx
