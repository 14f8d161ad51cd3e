// Feeds arbitrary bytes, as a whole file, to mpxcheck's WAV header parser and the check that the
// data chunk fits in the file (what SoundFile does before it reads a sample). Whatever the input:
// a refusal is a CheckError with a reason, never a crash; the parser reads no byte past the first
// sample, and no more than the file holds; a header taken has a frame of its channels' samples of
// 1 to 8 bytes and a rate and channel count mpxcheck reads; the data bytes lie within the file;
// and a truncated data chunk gives its declared size above the bytes that follow.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>

#include "check_error.h"
#include "fuzz_checks.h"
#include "reading/wav_header.h"

namespace mpxcheck {
namespace {

using fuzz::require;

// The two numbers of "truncated: the data chunk declares D bytes but only P follow".
void check_truncation(const std::string& problem, std::uint64_t file_bytes) {
  const std::string declares = "declares ";
  const std::string only = "but only ";
  const std::size_t d = problem.find(declares);
  const std::size_t p = problem.find(only);
  require(d != std::string::npos && p != std::string::npos);
  std::uint64_t declared = 0;
  std::uint64_t present = 0;
  const char* end = problem.data() + problem.size();
  require(std::from_chars(problem.data() + d + declares.size(), end, declared).ec == std::errc{});
  require(std::from_chars(problem.data() + p + only.size(), end, present).ec == std::errc{});
  require(declared > present && present <= file_bytes);
}

}  // namespace

}  // namespace mpxcheck

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mpxcheck;
  using fuzz::require;
  std::size_t delivered = 0;
  const ByteSource source = [&](std::span<unsigned char> buffer) {
    const std::size_t count = std::min(buffer.size(), size - delivered);
    std::copy_n(data + delivered, count, buffer.begin());
    delivered += count;
    return count;
  };
  WavHeader header;
  try {
    header = read_wav_header(source, WavInput::file);
  } catch (const CheckError& error) {
    require(error.what()[0] != '\0' && !fuzz::contains(error.what(), "stream"));
    return 0;
  }
  require(delivered == header.data_offset && header.data_offset <= size);
  const SoundFormat& format = header.format;
  require(format.channel_count >= 1 && format.channel_count <= maximum_channel_count);
  require(format.sample_rate_hz >= minimum_sample_rate_hz &&
          format.sample_rate_hz <= maximum_sample_rate_hz);
  require(header.encoding.bytes >= 1 && header.encoding.bytes <= 8);
  require(header.frame_bytes == format.channel_count * header.encoding.bytes);
  try {
    const std::uint64_t data_bytes = data_bytes_in_file(header, size);
    require(data_bytes <= size - header.data_offset);
    if (!header.data_bytes) require(data_bytes == size - header.data_offset);
  } catch (const CheckError& error) {
    require(fuzz::starts_with(error.what(), "truncated: "));
    check_truncation(error.what(), size);
  }
  return 0;
}
