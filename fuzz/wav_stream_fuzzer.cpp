// Feeds arbitrary bytes, as a stream arriving through a pipe, to mpxcheck's streaming WAV reader
// (`mpxcheck -`), its header read by the parser files go through too (riff_fuzzer). The first byte
// sets how many bytes each read of the pipe delivers (1 to 64), as a slow or bursty writer would;
// the rest is the stream. Whatever the input: a refusal is a CheckError with a reason, never a
// crash; a stream taken has a frame of its channels' samples; every read fills whole frames, no
// more than asked, from bytes the stream held; integer samples lie within full scale and float ones
// are numbers; and what is left at the end is less than a frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "check_error.h"
#include "fuzz_checks.h"
#include "reading/wav_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mpxcheck;
  using fuzz::require;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  std::size_t delivered = 0;
  const ByteSource source = [&](std::span<unsigned char> buffer) {
    const std::size_t count = std::min({buffer.size(), piece, stream.size() - delivered});
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(delivered), count, buffer.begin());
    delivered += count;
    return count;
  };
  std::optional<WavStream> reader;
  try {
    reader.emplace(source);
  } catch (const CheckError& error) {
    require(error.what()[0] != '\0');
    return 0;
  }
  const SoundFormat& format = reader->format();
  require(format.channel_count >= 1 && reader->frame_bytes() > 0);
  require(reader->frame_bytes() % format.channel_count == 0);
  const std::size_t header_bytes = delivered;
  // Room for 1 to 3 frames a read, so that frames are split across reads of the pipe too.
  const std::size_t asked = 1 + data[0] % 3;
  std::vector<double> interleaved(asked * format.channel_count);
  std::size_t frames = 0;
  for (std::size_t reads = 0;; ++reads) {
    require(reads <= stream.size() + 1);
    std::size_t got = 0;
    try {
      got = reader->read(interleaved);
    } catch (const CheckError& error) {
      require(fuzz::contains(error.what(), "not numbers"));
      return 0;
    }
    if (got == 0) break;
    require(got <= asked);
    for (std::size_t i = 0; i < got * format.channel_count; ++i) {
      const double sample = interleaved[i];
      require(std::isfinite(sample));
      if (format.integer_bits > 0) require(std::abs(sample) <= 1.0);
    }
    frames += got;
  }
  require(reader->trailing_bytes() < reader->frame_bytes());
  require(header_bytes + frames * reader->frame_bytes() + reader->trailing_bytes() <=
          stream.size());
  return 0;
}
