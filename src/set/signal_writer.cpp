#include "set/signal_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ostream>

#include "core/console.h"
#include "run/dialogue.h"
#include "run/output_names.h"
#include "set/sha256.h"
#include "synth/kernel_build.h"
#include "synth/quantiser.h"
#include "wav/wav_writer.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace mpx {
namespace {

// One second of silence, never written to, for the lead-in and lead-out.
const KernelBuffer& silence() {
  static const KernelBuffer zeros;
  return zeros;
}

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
  settings.payload_bytes = static_cast<std::uint32_t>(
      (settings.lead_out_seconds + settings.tone_seconds + settings.lead_in_seconds) *
      static_cast<std::int64_t>(byte_rate_bytes_per_s));
  std::ostream unseen(nullptr);  // mpxtone's naming messages belong to its dialogue
  make_output_names(settings, unseen);
  return settings;
}

std::uint64_t write_signal(GeneratorSettings& settings, KernelBuffer& kernel, ByteSink& sink) {
  std::fill(kernel.bytes.begin(), kernel.bytes.end(), std::uint8_t{0});
  KernelBuild build(settings, kernel, RandomSource{});

  const WavHeader header = make_wav_header(settings.payload_bytes);
  sink.write(header.data(), header.size());
  // The lead-in comes from the first half of the block, which stays zero until this thread
  // starts on it; then each chunk built here goes out as the start of the first tone block.
  for (std::int32_t second = 0; second < settings.lead_in_seconds; ++second) {
    for (std::size_t written = 0; written < block_bytes; written += kernel_silence_bytes) {
      sink.write(kernel.bytes.data(), kernel_silence_bytes);
    }
  }
  std::size_t tone_bytes = 0;
  while (const auto chunk = build.build_next_chunk()) {
    if (settings.tone_seconds < 1) continue;
    const std::size_t end = chunk->last * frame_bytes;
    sink.write(kernel.bytes.data() + tone_bytes, end - tone_bytes);
    tone_bytes = end;
  }
  settings.time_accumulator = build.finish();
  for (std::int32_t second = 1; second <= settings.tone_seconds; ++second) {
    const std::size_t from = second == 1 ? tone_bytes : 0;
    sink.write(kernel.bytes.data() + from, kernel.bytes.size() - from);
  }
  for (std::int32_t second = 0; second < settings.lead_out_seconds; ++second) {
    sink.write(silence().bytes.data(), block_bytes);
  }
  return header.size() + std::uint64_t{settings.payload_bytes};
}

std::string file_sha256(const GeneratorSettings& settings, const KernelBuffer& kernel) {
  Sha256 hash;
  const WavHeader header = make_wav_header(settings.payload_bytes);
  hash.update(header.data(), header.size());
  for (std::int32_t second = 0; second < settings.lead_in_seconds; ++second) {
    hash.update(silence().bytes.data(), block_bytes);
  }
  for (std::int32_t second = 0; second < settings.tone_seconds; ++second) {
    hash.update(kernel.bytes.data(), block_bytes);
  }
  for (std::int32_t second = 0; second < settings.lead_out_seconds; ++second) {
    hash.update(silence().bytes.data(), block_bytes);
  }
  return hash.finish_hex();
}

StandardOutputSink::StandardOutputSink() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  const bool terminal = _isatty(_fileno(stdout));
#else
  const bool terminal = isatty(STDOUT_FILENO);
#endif
  if (terminal) {
    throw RunError(
        "--output -: standard output is a terminal; send it to a program or a file "
        "(| aplay, > file.wav)");
  }
}

void StandardOutputSink::write(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
#if defined(_WIN32)
    const auto handle = GetStdHandle(STD_OUTPUT_HANDLE);
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
          error == ERROR_PIPE_NOT_CONNECTED) {
        throw RunError("cannot write to standard output: the reader went away (closed pipe)");
      }
      throw RunError(format("cannot write to standard output: Windows error %lu",
                            static_cast<unsigned long>(error)));
    }
#else
    const ssize_t written = ::write(STDOUT_FILENO, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EPIPE) {
      throw RunError("cannot write to standard output: the reader went away (closed pipe)");
    }
    if (written <= 0) {
      const int reason = written < 0 ? errno : ENOSPC;
      throw RunError(format("cannot write to standard output: %s", os_reason(reason).c_str()));
    }
#endif
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace mpx
