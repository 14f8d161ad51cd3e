#include "set/signal_writer.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "core/console.h"
#include "platform/sha256.h"
#include "run/dialogue.h"
#include "run/output_names.h"
#include "run/write_signal.h"
#include "synth/kernel_build.h"
#include "synth/quantiser.h"

namespace mpx {
namespace {

// The file's bytes, taken into its digest instead of a file.
class Sha256Sink : public ByteSink {
 public:
  void write(const std::uint8_t* data, std::size_t size) override { hash_.update(data, size); }
  std::string finish_hex() { return hash_.finish_hex(); }

 private:
  Sha256 hash_;
};

}  // namespace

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
  settings.payload_bytes = payload_bytes_for(settings);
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
  Sha256Sink hash;
  write_signal_again(settings, kernel, hash);
  return hash.finish_hex();
}

}  // namespace mpx
