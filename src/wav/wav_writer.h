// The RIFF/WAVE container: one "fmt " chunk (linear PCM, 2 channels, 192 kHz, 24-bit) and one
// "data" chunk of whole one-second blocks. No other chunk, no padding, no trailer. mpxset's audio
// files have the same layout at another rate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/constants.h"

namespace mpx {

using WavHeader = std::array<std::uint8_t, wav_header_bytes>;

// Little-endian writing into the header, one byte at a time.
struct HeaderCursor {
  WavHeader& bytes;
  std::size_t position = 0;
};
void write_byte(HeaderCursor& cursor, std::uint8_t b);
void write_le16(HeaderCursor& cursor, std::uint16_t v);
void write_le32(HeaderCursor& cursor, std::uint32_t v);

// The 44 header bytes for a data chunk of payload_bytes, at 192 kHz.
WavHeader make_wav_header(std::uint32_t payload_bytes);

// The same at `frames_per_second` (the byte rate follows it), for mpxset's audio files.
WavHeader make_wav_header(std::uint32_t payload_bytes, std::uint32_t frames_per_second);

}  // namespace mpx
