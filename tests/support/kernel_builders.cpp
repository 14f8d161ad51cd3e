/*
 * Test helpers that build one block of a kernel from frame 0 and time 0.0. Each writes the end
 * time into settings.time_accumulator and the dither state into the caller's dither, then
 * announces the kernel to out.
 */
#include "support/kernel_builders.h"

#include <cstddef>

#include "synth/calibration_kernel.h"
#include "synth/kernel_build.h"
#include "synth/mpx_kernel.h"

namespace mpx {

void build_mpx_kernel(GeneratorSettings& settings, KernelBuffer& kernel, RandomSource& dither,
                      std::ostream& out) {
  // The FrameState returned holds the time and the dither after the block; both are copied back
  // before the announcement.
  const FrameState end = build_mpx_frames(settings, kernel, {0, frames_per_block}, {0.0, dither});
  settings.time_accumulator = end.t;
  dither = end.dither;
  announce_mpx_kernel(out);
}

void build_calibration_kernel(GeneratorSettings& settings, KernelBuffer& kernel,
                              RandomSource& dither, std::ostream& out) {
  const FrameState end =
      build_calibration_frames(settings, kernel, {0, frames_per_block}, {0.0, dither});
  settings.time_accumulator = end.t;
  dither = end.dither;
  announce_calibration_kernel(out);
}

void build_kernel(GeneratorSettings& settings, KernelBuffer& kernel, RandomSource& dither,
                  std::ostream& out) {
  KernelBuild build(settings, kernel, dither);
  settings.time_accumulator = build.finish();
  // The dither is moved ahead by one block's draws: frames_per_block times dither_draws_per_frame.
  dither = advanced(dither, std::size_t{frames_per_block} * dither_draws_per_frame);
  announce_kernel(settings, out);
}

}  // namespace mpx
