// One file's bytes, the same for mpxtone and mpxset: the 44-byte header, the lead-in silence,
// the one-second kernel repeated once per tone second, the lead-out silence.
#pragma once

#include <cstdint>
#include <functional>

#include "core/generator_settings.h"
#include "synth/kernel_build.h"
#include "synth/quantiser.h"
#include "wav/byte_sink.h"

namespace mpx {

// What the caller hears of the run as it goes: mpxtone's console lines.
struct SignalProgress {
  std::function<void()> kernel_ready;                     // every frame of the kernel is final
  std::function<void(std::int32_t)> tone_second_written;  // the tone's second n, from 1
};

// One second of silence, never written to: the lead-out (and the lead-in of a digest).
const KernelBuffer& silent_block();

// The bytes after the header: the lead-in, tone and lead-out seconds. The caller bounds the
// seconds to what the 32-bit RIFF sizes can describe.
std::uint32_t payload_bytes_for(const GeneratorSettings& settings);

// Writes the whole file to `sink` while `build` computes `kernel` (started by the caller, so that
// it runs while the file is being created): the lead-in comes from the still-zero first half of
// the kernel, and each chunk built on this thread goes out as the start of the first tone block.
// Sets settings.time_accumulator to the clock after the last frame. Afterwards `kernel` holds the
// tone block. Returns the number of bytes written.
std::uint64_t write_signal(GeneratorSettings& settings, KernelBuild& build,
                           const KernelBuffer& kernel, ByteSink& sink,
                           const SignalProgress& progress = {});

// The same file once more from the finished `kernel` write_signal left, for its digest: the same
// bytes in the same order. Returns the number of bytes written.
std::uint64_t write_signal_again(const GeneratorSettings& settings, const KernelBuffer& kernel,
                                 ByteSink& sink);

}  // namespace mpx
