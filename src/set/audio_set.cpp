/*
 * Builds mpxset's audio files. proof_audio_set lists the entries, and audio_settings_for turns
 * each entry into settings with a payload size and a file name for one rate. audio_block computes
 * one second of stereo samples, and write_audio_file writes the header and then repeats that block
 * between the lead-in and lead-out silences. audio_block and write_audio_file must use the same
 * rate as audio_settings_for, because the header size comes from payload_bytes.
 * audio_clipping_warning flags a level above 100 %.
 */
#include "set/audio_set.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/console.h"
#include "core/constants.h"
#include "run/dialogue.h"
#include "synth/quantiser.h"
#include "wav/wav_writer.h"

namespace mpx {
namespace {

// Seven tones for each single channel: with the two 1 kHz pairs and the silence, the set has 17
// entries.
constexpr double audio_frequencies_hz[] = {50, 100, 400, 1000, 5000, 10000, 15000};
constexpr double audio_pair_frequency_hz = 1000.0;

// The whole-number part, toward zero, as the multiplex file names take it.
long whole(double value) { return static_cast<long>(value); }

// "48kHz", "44.1kHz".
std::string rate_tag(std::uint32_t rate_hz) {
  // 48000 divides by 1000 and gives "48kHz"; 44100 does not and gives "44.1kHz".
  return rate_hz % 1000 == 0 ? format_text("%lukHz", static_cast<unsigned long>(rate_hz / 1000))
                             : format_text("%.1fkHz", rate_hz / 1000.0);
}

// The multiplex names' frequency tag: "050Hz", "1000Hz", "15k000Hz".
std::string frequency_tag(double hz) {
  // 15000 gives kilo 15 and rest 0, so "15k000Hz". 1000 is not above 1000, so "1000Hz", and 50
  // gives "050Hz".
  if (hz > 1000.0) {
    const long kilo = whole(hz / 1000.0);
    return format_text("%02ldk%03ldHz", kilo, whole(hz) - kilo * 1000);
  }
  return format_text("%03ldHz", whole(hz));
}

// One second of frames at this rate.
std::uint32_t audio_block_bytes(std::uint32_t rate_hz) { return rate_hz * frame_bytes; }

}  // namespace

bool is_audio_rate(std::uint32_t hz) {
  return std::find(std::begin(audio_rates_hz), std::end(audio_rates_hz), hz) !=
         std::end(audio_rates_hz);
}

// 50 % gives 20 log10(0.5) = -6.02 dBFS, and 0 % gives negative infinity. That is why the silence
// name does not use this function.
double dbfs_from_percent(double percent) { return 20.0 * std::log10(percent / 100.0); }

// The default -18 dBFS gives 100 * 10^(-0.9) = 12.6 %.
double percent_from_dbfs(double dbfs) { return 100.0 * std::pow(10.0, dbfs / 20.0); }

std::vector<SetEntry> proof_audio_set(double level_percent) {
  std::vector<SetEntry> set;
  for (const char mode : {'L', 'R'}) {
    for (const double hz : audio_frequencies_hz) set.push_back({mode, level_percent, hz});
  }
  set.push_back({'M', level_percent, audio_pair_frequency_hz});
  set.push_back({'A', level_percent, audio_pair_frequency_hz});
  // is_silence tests only a level of 0, so this entry becomes the silence file whatever its
  // frequency.
  set.push_back({'M', 0.0, 0.0});
  return set;
}

GeneratorSettings audio_settings_for(const GeneratorSettings& base, const SetEntry& entry,
                                     std::uint32_t rate_hz) {
  GeneratorSettings settings = base;
  settings.mode_letter = entry.mode_letter;
  settings.mode_number = static_cast<std::int32_t>(mode_from_letter(entry.mode_letter).value());
  settings.amplitude_percent = entry.level_percent;
  settings.amplitude = entry.level_percent / 100.0;
  settings.tone_frequency = entry.frequency_hz;
  // The caller has bounded the seconds to what the 32-bit RIFF sizes hold at 192 kHz.
  settings.payload_bytes = static_cast<std::uint32_t>(
      (std::int64_t{settings.lead_in_seconds} + settings.tone_seconds + settings.lead_out_seconds) *
      audio_block_bytes(rate_hz));
  // For example, R at 15000 Hz, 50 % and 44.1 kHz gives AUD_R15k000Hz-6.0dBFS_44.1kHz24bit.
  settings.leaf_name =
      is_silence(settings)
          ? "AUD_silence_" + rate_tag(rate_hz) + "24bit"
          : format_text("AUD_%c%s%+.1fdBFS_%s24bit", settings.mode_letter,
                        frequency_tag(settings.tone_frequency).c_str(),
                        dbfs_from_percent(settings.amplitude_percent), rate_tag(rate_hz).c_str());
  settings.full_path = settings.output_directory + "/" + settings.leaf_name + ".wav";
  return settings;
}

std::vector<std::uint8_t> audio_block(const GeneratorSettings& settings, std::uint32_t rate_hz) {
  std::vector<std::uint8_t> block(audio_block_bytes(rate_hz));
  // The vector is zero-filled, so the silence needs no sample loop.
  if (is_silence(settings)) return block;
  const auto mode = static_cast<SignalMode>(settings.mode_number);
  // Mono and Antiphase write both channels, and Antiphase inverts the right one. Left and Right
  // leave the other channel at zero.
  const bool left = mode != SignalMode::Right;
  const bool right = mode != SignalMode::Left;
  const double right_sign = mode == SignalMode::Antiphase ? -1.0 : 1.0;
  // The frequency is cut to whole hertz. At 1000 Hz and 48000 Hz the product wraps to 0 every 48
  // frames, so each second holds whole cycles.
  const auto hz = static_cast<std::uint64_t>(settings.tone_frequency);
  for (std::uint32_t n = 0; n < rate_hz; ++n) {
    // The phase reduced to one cycle in whole numbers first: a whole-hertz tone repeats exactly
    // every second, so the block can be repeated without a seam.
    const double phase = 2.0 * std::numbers::pi * static_cast<double>((hz * n) % rate_hz) / rate_hz;
    // The clamp matters only at levels above 100 %.
    const double value =
        std::clamp(full_scale * settings.amplitude * std::sin(phase), -full_scale, full_scale);
    // The left sample starts the frame, and the right sample follows it after bytes_per_sample.
    std::uint8_t* frame = block.data() + std::size_t{n} * frame_bytes;
    if (left) pack_s24le(quantise_sample(value), frame);
    if (right) pack_s24le(quantise_sample(right_sign * value), frame + bytes_per_sample);
  }
  return block;
}

std::uint64_t write_audio_file(const GeneratorSettings& settings, std::uint32_t rate_hz,
                               const std::vector<std::uint8_t>& block, ByteSink& sink) {
  const WavHeader header = make_wav_header(settings.payload_bytes, rate_hz);
  sink.write(header.data(), header.size());
  // Zero-filled and the size of one block, so each silent second is one block long.
  const std::vector<std::uint8_t> silence(block.size());
  for (std::int32_t second = 0; second < settings.lead_in_seconds; ++second) {
    sink.write(silence.data(), silence.size());
  }
  for (std::int32_t second = 0; second < settings.tone_seconds; ++second) {
    sink.write(block.data(), block.size());
  }
  for (std::int32_t second = 0; second < settings.lead_out_seconds; ++second) {
    sink.write(silence.data(), silence.size());
  }
  // The count comes from payload_bytes, not from the writes.
  return header.size() + std::uint64_t{settings.payload_bytes};
}

std::optional<std::string> audio_clipping_warning(const GeneratorSettings& settings) {
  // No warning without tone seconds or at a level of 100 % or less. 120 % is reported as +1.6
  // dBFS.
  if (settings.tone_seconds <= 0 || std::fabs(settings.amplitude_percent) <= 100.0) {
    return std::nullopt;
  }
  return format_text(
      "%s: the audio clips: its sine peaks at %+.1f dBFS (level %g %%), above full scale; the "
      "samples beyond it are held at full scale",
      settings.full_path.c_str(), dbfs_from_percent(std::fabs(settings.amplitude_percent)),
      settings.amplitude_percent);
}

}  // namespace mpx
