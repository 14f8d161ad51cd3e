// Reads a WAV's header front to back, one parser for a file and a pipe alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "reading/sample_bytes.h"
#include "reading/sample_source.h"

namespace mpxcheck {

// Fills the buffer with up to its size in bytes and returns how many it holds, 0 at the end of
// the input; throws CheckError when reading fails.
using ByteSource = std::function<std::size_t(std::span<unsigned char> buffer)>;

// What the header is read from: its errors name it ("not a WAV file", "the stream ended ..."),
// and only a file needs the data size, which a recorder writing into a pipe cannot fill in.
enum class WavInput { file, stream };

// What a WAV header says, up to its first sample.
struct WavHeader {
  SoundFormat format;  // frames stays 0: the caller knows how many bytes follow
  SampleEncoding encoding;
  std::size_t frame_bytes = 0;    // block align: one sample of every channel
  std::uint64_t data_offset = 0;  // of the first sample byte, from the start of the input
  // The data chunk's declared size in bytes; none when the header leaves it open (a RIFF size of
  // 0 or 0xFFFFFFFF: the samples run to the end), and always none for a stream.
  std::optional<std::uint64_t> data_bytes;
};

// Reads a RIFF WAVE, extensible WAVE or RF64 header (EBU Tech 3306: the 64-bit sizes in a "ds64"
// chunk) from `source` up to the first sample, never seeking: the chunks before "data" are read
// or skipped in turn. Throws CheckError with the reason, worded for `input`, when the input is not
// a RIFF/RF64 WAVE (at once, from its first 12 bytes), a chunk is malformed, the sample format is
// not integer PCM of 8 to 32 bits or float of 32 or 64 bits, the rate or channels lie outside
// what we read (check_rate_and_channels), or the input ends before its first sample.
WavHeader read_wav_header(const ByteSource& source, WavInput input);

// The bytes of samples a file of `file_bytes` bytes holds after `header`: the declared data size,
// or all that follows when it is left open. Throws CheckError when the data chunk declares more
// than follows: a file that lost its end is damaged, and measuring a part of it would mislead.
std::uint64_t data_bytes_in_file(const WavHeader& header, std::uint64_t file_bytes);

}  // namespace mpxcheck
