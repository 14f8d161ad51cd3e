#include "reading/wav_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "check_error.h"
#include "reading/sample_bytes.h"

namespace mpxcheck {

namespace {

// Bytes read from the pipe at once: about 85 ms of 192 kHz stereo 24-bit, so that a second's
// line is never held back by a read waiting for more.
constexpr std::size_t read_bytes = 1 << 16;

}  // namespace

WavStream::WavStream(ByteSource source) : source_(std::move(source)) {
  const WavHeader header = read_wav_header(source_, WavInput::stream);
  format_ = header.format;
  encoding_ = header.encoding;
  frame_bytes_ = header.frame_bytes;
  bytes_.resize(std::max(read_bytes, frame_bytes_));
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
