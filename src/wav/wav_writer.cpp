/*
 * Builds the 44-byte WAV header field by field through a HeaderCursor. Each value is written
 * little-endian at the cursor's position, which moves on one byte per write.
 */
#include "wav/wav_writer.h"

namespace mpx {
namespace {

void write_id(HeaderCursor& cursor, const char (&id)[5]) {
  for (int i = 0; i < 4; ++i) write_byte(cursor, static_cast<std::uint8_t>(id[i]));
}

}  // namespace

// at() throws std::out_of_range instead of writing past the wav_header_bytes array.
void write_byte(HeaderCursor& cursor, std::uint8_t b) { cursor.bytes.at(cursor.position++) = b; }

void write_le16(HeaderCursor& cursor, std::uint16_t v) {
  write_byte(cursor, static_cast<std::uint8_t>(v & 0xFF));
  write_byte(cursor, static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void write_le32(HeaderCursor& cursor, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    write_byte(cursor, static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

WavHeader make_wav_header(std::uint32_t payload_bytes) {
  return make_wav_header(payload_bytes, sample_rate_hz);
}

WavHeader make_wav_header(std::uint32_t payload_bytes, std::uint32_t frames_per_second) {
  WavHeader bytes{};
  HeaderCursor cursor{bytes};
  write_id(cursor, "RIFF");
  // A payload of 1152000 bytes, for example, gives 1152036 here: the 36 header bytes after this
  // field plus the data.
  write_le32(cursor, payload_bytes + (wav_header_bytes - 8));  // everything after this field
  write_id(cursor, "WAVE");
  write_id(cursor, "fmt ");
  write_le32(cursor, format_chunk_bytes);
  write_le16(cursor, format_tag_pcm);
  write_le16(cursor, channel_count);
  write_le32(cursor, frames_per_second);
  // The byte rate is taken from the frame rate given, so the other rates get a matching header.
  write_le32(cursor, frames_per_second * block_align_bytes);
  write_le16(cursor, block_align_bytes);
  write_le16(cursor, bits_per_sample);
  write_id(cursor, "data");
  write_le32(cursor, payload_bytes);
  return bytes;
}

}  // namespace mpx
