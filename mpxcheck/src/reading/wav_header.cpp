#include "reading/wav_header.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "check_error.h"

namespace mpxcheck {

namespace {

// WAVE format tags (Microsoft RIFF): integer PCM, IEEE float, and the extensible header whose
// subformat GUID starts with one of the two.
constexpr unsigned format_pcm = 1;
constexpr unsigned format_float = 3;
constexpr unsigned format_extensible = 0xFFFE;
// The format chunk: 16 bytes, 18 with cbSize, 40 for the extensible header. Larger ones are
// not a format we read.
constexpr std::size_t format_chunk_min_bytes = 16;
constexpr std::size_t extensible_format_bytes = 40;
constexpr std::size_t format_chunk_max_bytes = 1024;
constexpr std::size_t riff_header_bytes = 12;  // "RIFF", its size, "WAVE"
constexpr std::size_t chunk_header_bytes = 8;  // the id and the 32-bit size
// A 32-bit size a writer could not fill in (RIFF), or one that stands for the ds64 size (RF64).
constexpr std::uint32_t size_left_open = 0xFFFFFFFF;
// EBU Tech 3306: the ds64 chunk holds the 64-bit RIFF size, data size and sample count and the
// 32-bit length of a table that may follow.
constexpr std::size_t ds64_data_size_offset = 8;  // after the 64-bit RIFF size
constexpr std::size_t ds64_fields_bytes = 8 + 8 + 8 + 4;

unsigned little16(const unsigned char* p) { return p[0] | (p[1] << 8u); }

std::uint32_t little32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8u) |
         (static_cast<std::uint32_t>(p[2]) << 16u) | (static_cast<std::uint32_t>(p[3]) << 24u);
}

std::uint64_t little64(const unsigned char* p) {
  return little32(p) | (std::uint64_t{little32(p + 4)} << 32u);
}

bool is_id(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

std::string noun(WavInput input) { return input == WavInput::file ? "file" : "stream"; }

std::string malformed(WavInput input) { return "malformed WAV " + noun(input) + ": "; }

// The input read front to back, counting the bytes taken.
struct HeaderInput {
  const ByteSource& source;
  WavInput kind;
  std::uint64_t offset = 0;
};

// Reads as much of `buffer` as the input holds; returns the bytes read.
std::size_t read_up_to(HeaderInput& in, std::span<unsigned char> buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const std::size_t more = in.source(buffer.subspan(got));
    if (more == 0) break;
    got += more;
  }
  in.offset += got;
  return got;
}

// The input ended `where` (a stream: "before its first sample"). A file's header is complete
// when it is written, so there the data chunk is missing.
[[noreturn]] void ended(const HeaderInput& in, const std::string& where) {
  if (in.kind == WavInput::file) throw CheckError("truncated or damaged: no data chunk found");
  throw CheckError("the stream ended " + where);
}

void read_exactly(HeaderInput& in, std::span<unsigned char> buffer, const char* where) {
  if (read_up_to(in, buffer) < buffer.size()) ended(in, where);
}

void skip(HeaderInput& in, std::uint64_t bytes, const char* where) {
  unsigned char buffer[4096];
  while (bytes > 0) {
    const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof buffer));
    read_exactly(in, std::span(buffer).first(now), where);
    bytes -= now;
  }
}

void read_format(std::span<const unsigned char> chunk, WavInput input, WavHeader& header) {
  unsigned tag = little16(chunk.data());
  const unsigned channels = little16(chunk.data() + 2);
  const std::uint32_t rate = little32(chunk.data() + 4);
  const unsigned block_align = little16(chunk.data() + 12);
  const unsigned bits = little16(chunk.data() + 14);
  SoundFormat& format = header.format;
  if (tag == format_extensible) {
    if (chunk.size() < extensible_format_bytes) {
      throw CheckError(malformed(input) + "an extensible format chunk of " +
                       std::to_string(chunk.size()) + " bytes");
    }
    tag = little16(chunk.data() + 24);  // the subformat GUID's first two bytes
    if (format.container == "WAV") format.container = "WAV (extensible)";
  }
  const bool pcm = tag == format_pcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floating = tag == format_float && (bits == 32 || bits == 64);
  if (!pcm && !floating) throw CheckError("unsupported sample format (not PCM or float)");
  if (channels == 0) throw CheckError("the " + noun(input) + " holds no channels");
  if (block_align != channels * (bits / 8)) {
    throw CheckError(malformed(input) + std::to_string(block_align) + " bytes a frame for " +
                     std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
  }
  check_rate_and_channels(rate, channels);
  header.encoding.is_float = floating;
  header.encoding.bytes = bits / 8;
  header.frame_bytes = block_align;
  format.sample_rate_hz = static_cast<int>(rate);
  format.channel_count = channels;
  format.integer_bits = floating ? 0 : static_cast<int>(bits);
  format.sample_format = std::to_string(bits) + (floating ? "-bit float" : "-bit integer");
}

// The data size the ds64 chunk of `size` bytes gives; reads the whole chunk.
std::uint64_t read_ds64(HeaderInput& in, std::uint32_t size) {
  if (size < ds64_fields_bytes) {
    throw CheckError("malformed: the ds64 chunk holds " + std::to_string(size) +
                     " bytes, fewer than the " + std::to_string(ds64_fields_bytes) +
                     " its fields take");
  }
  unsigned char fields[ds64_fields_bytes];
  read_exactly(in, fields, "inside its ds64 chunk");
  skip(in, std::uint64_t{size} - ds64_fields_bytes + (size & 1u), "inside its ds64 chunk");
  return little64(fields + ds64_data_size_offset);
}

}  // namespace

WavHeader read_wav_header(const ByteSource& source, WavInput input) {
  HeaderInput in{source, input};
  WavHeader header;
  unsigned char riff[riff_header_bytes];
  const std::size_t got = read_up_to(in, riff);
  if (got == 0 && input == WavInput::stream) {
    throw CheckError("the stream is empty (no WAV header)");
  }
  const bool rf64 = got == sizeof riff && is_id(riff, "RF64");
  if (got < sizeof riff || (!is_id(riff, "RIFF") && !rf64) || !is_id(riff + 8, "WAVE")) {
    throw CheckError("not a WAV " + noun(input) + " (no RIFF/RF64 WAVE header)");
  }
  header.format.container = rf64 ? "RF64" : "WAV";
  bool have_format = false;
  std::optional<std::uint64_t> ds64_data_bytes;
  for (;;) {
    unsigned char chunk_header[chunk_header_bytes];
    read_exactly(in, chunk_header, "before its first sample");
    const std::uint32_t size = little32(chunk_header + 4);
    if (is_id(chunk_header, "data")) {
      header.data_offset = in.offset;
      if (input == WavInput::stream) break;  // its lengths are not used: it runs to its end
      if (rf64 && size == size_left_open) {
        if (!ds64_data_bytes)
          throw CheckError("RF64 file without a ds64 chunk giving the data size");
        header.data_bytes = ds64_data_bytes;
      } else if (rf64 || (size != 0 && size != size_left_open)) {
        header.data_bytes = size;
      }
      break;
    }
    if (is_id(chunk_header, "fmt ")) {
      if (size < format_chunk_min_bytes || size > format_chunk_max_bytes) {
        throw CheckError(malformed(input) + "a format chunk of " + std::to_string(size) + " bytes");
      }
      std::vector<unsigned char> chunk(size + (size & 1u));
      read_exactly(in, chunk, "inside its format chunk");
      read_format(std::span(chunk).first(size), input, header);
      have_format = true;
    } else if (is_id(chunk_header, "ds64")) {
      ds64_data_bytes = read_ds64(in, size);
    } else {
      // Chunks are padded to an even length (RIFF).
      skip(in, std::uint64_t{size} + (size & 1u), "inside a chunk before the samples");
    }
  }
  if (!have_format) throw CheckError(malformed(input) + "no format chunk before the samples");
  return header;
}

std::uint64_t data_bytes_in_file(const WavHeader& header, std::uint64_t file_bytes) {
  const std::uint64_t present =
      file_bytes > header.data_offset ? file_bytes - header.data_offset : 0;
  if (!header.data_bytes) return present;
  if (*header.data_bytes > present) {
    throw CheckError("truncated: the data chunk declares " + std::to_string(*header.data_bytes) +
                     " bytes but only " + std::to_string(present) + " follow");
  }
  return *header.data_bytes;
}

}  // namespace mpxcheck
