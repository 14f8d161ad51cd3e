// One second of the calibration signal: the 38 kHz subcarrier alone on channel 1 (with the
// Settings file's phase and amplitude corrections) and the 19 kHz pilot alone on channel 2, both
// at half of full scale and from the same clock, so their zero crossings can be compared.
#pragma once

#include <ostream>

#include "core/generator_settings.h"
#include "synth/kernel_frames.h"
#include "synth/quantiser.h"

namespace mpx {

// Some of the frames, as a FrameBuilder.
FrameState build_calibration_frames(const GeneratorSettings& settings, KernelBuffer& kernel,
                                    FrameRange range, FrameState start);

void announce_calibration_kernel(std::ostream& out);

}  // namespace mpx
