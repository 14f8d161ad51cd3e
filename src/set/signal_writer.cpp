#include "set/signal_writer.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "core/console.h"
#include "run/dialogue.h"
#include "run/output_names.h"
#include "run/write_signal.h"
#include "set/sha256.h"
#include "synth/kernel_build.h"
#include "synth/quantiser.h"
#include "wav/wav_writer.h"

namespace mpx {
GeneratorSettings settings_for(const GeneratorSettings& base, const SetEntry& entry) {
  GeneratorSettings settings = base;
  load_defaults(settings);
  const auto mode = mode_from_letter(entry.mode_letter);
  settings.mode_number = static_cast<std::int32_t>(mode.value_or(SignalMode::Mono));
  settings.mode_letter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(entry.mode_letter)));
  if (!is_check_mode(settings)) {
    settings.amplitude_percent = entry.level_percent;
    settings.amplitude = settings.amplitude_percent / 100.0;
    settings.tone_frequency = limit_tone_frequency(entry.frequency_hz);
  }
  // The caller has bounded the total to what the 32-bit RIFF sizes can describe.
  settings.payload_bytes = static_cast<std::uint32_t>(
      (settings.lead_out_seconds + settings.tone_seconds + settings.lead_in_seconds) *
      static_cast<std::int64_t>(byte_rate_bytes_per_s));
  std::ostream unseen(nullptr);  // mpxtone's naming messages belong to its dialogue
  make_output_names(settings, unseen);
  return settings;
}

std::uint64_t write_entry_file(GeneratorSettings& settings, KernelBuffer& kernel, ByteSink& sink) {
  // The kernel may hold the file before; the lead-in comes from its first half, which must be
  // zero until the build's first chunk.
  std::fill(kernel.bytes.begin(), kernel.bytes.end(), std::uint8_t{0});
  KernelBuild build(settings, kernel, RandomSource{});
  return write_signal(settings, build, kernel, sink);
}

std::string file_sha256(const GeneratorSettings& settings, const KernelBuffer& kernel) {
  Sha256 hash;
  const WavHeader header = make_wav_header(settings.payload_bytes);
  hash.update(header.data(), header.size());
  for (std::int32_t second = 0; second < settings.lead_in_seconds; ++second) {
    hash.update(silent_block().bytes.data(), block_bytes);
  }
  for (std::int32_t second = 0; second < settings.tone_seconds; ++second) {
    hash.update(kernel.bytes.data(), block_bytes);
  }
  for (std::int32_t second = 0; second < settings.lead_out_seconds; ++second) {
    hash.update(silent_block().bytes.data(), block_bytes);
  }
  return hash.finish_hex();
}

}  // namespace mpx
