#include "reading/wav_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "check_error.h"
#include "reading/sample_bytes.h"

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
// Bytes read from the pipe at once: about 85 ms of 192 kHz stereo 24-bit, so that a second's
// line is never held back by a read waiting for more.
constexpr std::size_t read_bytes = 1 << 16;

unsigned little16(const unsigned char* p) { return p[0] | (p[1] << 8u); }

std::uint32_t little32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8u) |
         (static_cast<std::uint32_t>(p[2]) << 16u) | (static_cast<std::uint32_t>(p[3]) << 24u);
}

bool is_id(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

WavStream::WavStream(ByteSource source) : source_(std::move(source)) {
  unsigned char riff[12];
  std::size_t got = 0;
  while (got < sizeof riff) {
    const std::size_t more = source_(std::span(riff).subspan(got));
    if (more == 0) break;
    got += more;
  }
  if (got == 0) throw CheckError("the stream is empty (no WAV header)");
  const bool riff_wave =
      got == sizeof riff && (is_id(riff, "RIFF") || is_id(riff, "RF64")) && is_id(riff + 8, "WAVE");
  if (!riff_wave) throw CheckError("not a WAV stream (no RIFF/RF64 WAVE header)");
  format_.container = is_id(riff, "RF64") ? "RF64" : "WAV";
  bool have_format = false;
  for (;;) {
    unsigned char header[8];
    if (!read_exactly(header)) throw CheckError("the stream ended before its first sample");
    const std::uint32_t size = little32(header + 4);
    if (is_id(header, "data")) break;
    if (is_id(header, "fmt ")) {
      if (size < format_chunk_min_bytes || size > format_chunk_max_bytes) {
        throw CheckError("malformed WAV stream: a format chunk of " + std::to_string(size) +
                         " bytes");
      }
      std::vector<unsigned char> chunk(size + (size & 1u));
      if (!read_exactly(chunk)) throw CheckError("the stream ended inside its format chunk");
      read_format(std::span(chunk).first(size));
      have_format = true;
    } else {
      skip(static_cast<std::uint64_t>(size) + (size & 1u), "a chunk before the samples");
    }
  }
  if (!have_format) throw CheckError("malformed WAV stream: no format chunk before the samples");
  bytes_.resize(std::max(read_bytes, frame_bytes_));
}

bool WavStream::read_exactly(std::span<unsigned char> buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const std::size_t more = source_(buffer.subspan(got));
    if (more == 0) return false;
    got += more;
  }
  return true;
}

void WavStream::skip(std::uint64_t bytes, const char* what) {
  unsigned char buffer[4096];
  while (bytes > 0) {
    const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof buffer));
    if (!read_exactly(std::span(buffer).first(now))) {
      throw CheckError(std::string("the stream ended inside ") + what);
    }
    bytes -= now;
  }
}

void WavStream::read_format(std::span<const unsigned char> chunk) {
  unsigned tag = little16(chunk.data());
  const unsigned channels = little16(chunk.data() + 2);
  const std::uint32_t rate = little32(chunk.data() + 4);
  const unsigned block_align = little16(chunk.data() + 12);
  const unsigned bits = little16(chunk.data() + 14);
  if (tag == format_extensible) {
    if (chunk.size() < extensible_format_bytes) {
      throw CheckError("malformed WAV stream: an extensible format chunk of " +
                       std::to_string(chunk.size()) + " bytes");
    }
    tag = little16(chunk.data() + 24);  // the subformat GUID's first two bytes
    if (format_.container == "WAV") format_.container = "WAV (extensible)";
  }
  const bool pcm = tag == format_pcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floating = tag == format_float && (bits == 32 || bits == 64);
  if (!pcm && !floating) throw CheckError("unsupported sample format (not PCM or float)");
  if (channels == 0) throw CheckError("the stream holds no channels");
  if (block_align != channels * (bits / 8)) {
    throw CheckError("malformed WAV stream: " + std::to_string(block_align) +
                     " bytes a frame for " + std::to_string(channels) + " channels of " +
                     std::to_string(bits) + " bits");
  }
  check_rate_and_channels(rate, channels);
  encoding_.is_float = floating;
  encoding_.bytes = bits / 8;
  frame_bytes_ = block_align;
  format_.sample_rate_hz = static_cast<int>(rate);
  format_.channel_count = channels;
  format_.integer_bits = floating ? 0 : static_cast<int>(bits);
  format_.sample_format = std::to_string(bits) + (floating ? "-bit float" : "-bit integer");
}

std::size_t WavStream::read(std::span<double> interleaved) {
  const std::size_t channels = format_.channel_count;
  const std::size_t wanted_frames = interleaved.size() / channels;
  if (wanted_frames == 0) return 0;
  // At least one whole frame, and no more than fit.
  const std::size_t room = std::min(bytes_.size(), wanted_frames * frame_bytes_);
  while (pending_ < frame_bytes_) {
    const std::size_t more = source_(std::span(bytes_).subspan(pending_, room - pending_));
    if (more == 0) return 0;
    pending_ += more;
  }
  const std::size_t frames = pending_ / frame_bytes_;
  const std::size_t used = frames * frame_bytes_;
  const std::span<double> samples = interleaved.first(frames * channels);
  bytes_to_samples(std::span(bytes_).first(used), encoding_, samples);
  if (encoding_.is_float && !all_finite(samples)) {
    throw CheckError("the stream holds samples that are not numbers");
  }
  std::memmove(bytes_.data(), bytes_.data() + used, pending_ - used);
  pending_ -= used;
  return frames;
}

}  // namespace mpxcheck
