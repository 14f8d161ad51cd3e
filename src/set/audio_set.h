// mpxset's audio set: two-channel audio files (not multiplex) for a stereo coder's left and right
// inputs, to measure the coder and the chain after it from the audio side. A sine's peak is given
// in dBFS of the file: 0 dBFS is a peak at the generator's full scale (8388352), and on a coder
// aligned so that 0 dBFS gives 100 % modulation, P % of full modulation is 20 log10(P / 100) dBFS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/generator_settings.h"
#include "set/set_list.h"
#include "wav/byte_sink.h"

namespace mpx {

// The rates a coder's audio input takes, in frames per second; 48 kHz unless --rate says.
inline constexpr std::uint32_t audio_rates_hz[] = {44100, 48000, 96000, 192000};
inline constexpr std::uint32_t default_audio_rate_hz = 48000;

// The level without --level: 75 us pre-emphasis (BS.450) lifts 15 kHz by
// |1 + j 2 pi 15000 Hz 75 us| = 7.13 (17.1 dB), so a 15 kHz sine at -18 dBFS peaks at -0.9 dBFS
// after it and stays within full modulation.
inline constexpr double default_audio_level_dbfs = -18.0;

bool is_audio_rate(std::uint32_t hz);

// Between percent of full modulation (100 % = 0 dBFS) and dBFS.
double dbfs_from_percent(double percent);
double percent_from_dbfs(double dbfs);

// The audio set at `level_percent`: Left only and Right only at 50, 100, 400, 1000, 5000, 10000
// and 15000 Hz, L = R (mode M) and L = -R (mode A) at 1 kHz, and digital silence (mode M at
// 0 % and 0 Hz: the coder's own noise).
std::vector<SetEntry> proof_audio_set(double level_percent);

// True for the set's silence entry.
inline bool is_silence(const GeneratorSettings& settings) {
  return settings.amplitude_percent == 0.0;
}

// The record of one audio file: `base` carries the output folder and the lengths; mode, level and
// frequency come from the entry; then the payload size at `rate_hz` and the file names
// (AUD_L1000Hz-18.0dBFS_48kHz24bit.wav, AUD_silence_48kHz24bit.wav).
GeneratorSettings audio_settings_for(const GeneratorSettings& base, const SetEntry& entry,
                                     std::uint32_t rate_hz);

// One second of the file's tone at `rate_hz`: 2 channels of 24-bit samples, as the multiplex
// files pack them. Each sample is level * sin(2 pi f n / rate) * full scale, rounded half away
// from zero without dither and held within full scale; a channel without the tone, and the
// silence file, are exact zeros.
std::vector<std::uint8_t> audio_block(const GeneratorSettings& settings, std::uint32_t rate_hz);

// Writes the whole file to `sink`: the header at `rate_hz`, the lead-in silence, `block` once per
// tone second, the lead-out silence. Returns the number of bytes written.
std::uint64_t write_audio_file(const GeneratorSettings& settings, std::uint32_t rate_hz,
                               const std::vector<std::uint8_t>& block, ByteSink& sink);

// "FILE: the audio clips: ..." when the sine's peak lies above full scale; empty otherwise.
std::optional<std::string> audio_clipping_warning(const GeneratorSettings& settings);

}  // namespace mpx
