// Turns a WAV's sample bytes into doubles, one converter for a file and a pipe alike.
#pragma once

#include <cstddef>
#include <span>

namespace mpxcheck {

// How a WAV holds one sample: a little-endian integer of 1 to 4 bytes (8-bit ones unsigned,
// offset by 128, the others two's complement) or an IEEE float of 4 or 8 bytes.
struct SampleEncoding {
  std::size_t bytes = 0;
  bool is_float = false;
};

// Samples of `encoding` in `bytes` into `samples` (bytes.size() / encoding.bytes of them). Code c
// of a b-bit integer format reads as c / 2^(b-1), so 1.0 is digital full scale, the peak of the
// largest sine the format can hold (AES17 "dBFS"); floats are taken as they are. The 24-bit loop,
// the one recorders use most, runs on the processor's widest registers.
void bytes_to_samples(std::span<const unsigned char> bytes, SampleEncoding encoding,
                      std::span<double> samples);

// False when a sample is not a number (NaN, infinity): it has no level. Larger finite ones are
// measured.
bool all_finite(std::span<const double> samples);

}  // namespace mpxcheck
