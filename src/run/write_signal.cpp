#include "run/write_signal.h"

#include "core/constants.h"
#include "wav/wav_writer.h"

namespace mpx {
static_assert(block_bytes % kernel_silence_bytes == 0);

const KernelBuffer& silent_block() {
  static const KernelBuffer zeros;
  return zeros;
}

std::uint32_t payload_bytes_for(const GeneratorSettings& settings) {
  return static_cast<std::uint32_t>(
      (settings.lead_out_seconds + settings.tone_seconds + settings.lead_in_seconds) *
      static_cast<std::int64_t>(byte_rate_bytes_per_s));
}

namespace {

// The file layout, stated once. While `build` is still at work (a first writing), the lead-in
// comes from the kernel's still-zero first half and each chunk the caller builds goes out as the
// start of the first tone block; without a build the kernel is final and the lead-in comes from
// the silent block.
std::uint64_t write_layout(GeneratorSettings& settings, KernelBuild* build,
                           const KernelBuffer& kernel, ByteSink& sink,
                           const SignalProgress& progress) {
  const WavHeader header = make_wav_header(settings.payload_bytes);
  sink.write(header.data(), header.size());

  const std::uint8_t* silence = build ? kernel.bytes.data() : silent_block().bytes.data();
  for (std::int32_t second = 0; second < settings.lead_in_seconds; ++second) {
    for (std::size_t written = 0; written < block_bytes; written += kernel_silence_bytes) {
      sink.write(silence, kernel_silence_bytes);
    }
  }
  std::size_t tone_bytes = 0;  // of the first tone block, already in the file
  if (build) {
    while (const auto chunk = build->build_next_chunk()) {
      if (settings.tone_seconds < 1) continue;
      const std::size_t end = chunk->last * frame_bytes;
      sink.write(kernel.bytes.data() + tone_bytes, end - tone_bytes);
      tone_bytes = end;
    }
    settings.time_accumulator = build->finish();
  }
  if (progress.kernel_ready) progress.kernel_ready();

  for (std::int32_t second = 1; second <= settings.tone_seconds; ++second) {
    const std::size_t from = second == 1 ? tone_bytes : 0;
    sink.write(kernel.bytes.data() + from, kernel.bytes.size() - from);
    if (progress.tone_second_written) progress.tone_second_written(second);
  }
  for (std::int32_t second = 0; second < settings.lead_out_seconds; ++second) {
    sink.write(silent_block().bytes.data(), block_bytes);
  }
  return header.size() + std::uint64_t{settings.payload_bytes};
}

}  // namespace

std::uint64_t write_signal(GeneratorSettings& settings, KernelBuild& build,
                           const KernelBuffer& kernel, ByteSink& sink,
                           const SignalProgress& progress) {
  return write_layout(settings, &build, kernel, sink, progress);
}

std::uint64_t write_signal_again(const GeneratorSettings& settings, const KernelBuffer& kernel,
                                 ByteSink& sink) {
  GeneratorSettings unchanged = settings;  // the clock stays as the first writing left it
  return write_layout(unchanged, nullptr, kernel, sink, {});
}

}  // namespace mpx
