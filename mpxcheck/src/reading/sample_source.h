// A WAV's samples in blocks of doubles, from a file or a pipe alike: what every pass over the
// samples reads from.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace mpxcheck {

// Lowest sample rate we analyse: the stereo subband around 38 kHz reaches 53 kHz, so the rate must
// exceed 106 kHz; 128 kHz is the lowest common rate above that.
inline constexpr double minimum_sample_rate_hz = 128000.0;

// Highest sample rate and most channels we read: eight times 192 kHz, and more channels than any
// recorder or sound card gives. A header claiming more is refused, so that no buffer is ever
// sized by an absurd claim (a second of a 4 GHz stream would not fit in memory).
inline constexpr double maximum_sample_rate_hz = 1536000.0;
inline constexpr std::size_t maximum_channel_count = 64;
static_assert(maximum_sample_rate_hz > minimum_sample_rate_hz);

// What a WAV's header says.
struct SoundFormat {
  int sample_rate_hz = 0;
  std::size_t channel_count = 0;
  std::size_t frames = 0;     // 0 for a stream, whose length is not known until it ends
  std::string container;      // "WAV", "WAV (extensible)", "RF64"
  std::string sample_format;  // "24-bit integer", "32-bit float", ...
  int integer_bits = 0;       // bits of an integer format; 0 for float
};

// Throws CheckError when a header's rate or channel count lies outside what we read (above).
void check_rate_and_channels(double sample_rate_hz, std::size_t channel_count);

// The samples front to back, 1.0 being digital full scale (sample_bytes.h). An interface, so
// that the one pass over the levels reads a file (with its bytes read ahead on a thread) and a
// pipe through the same call.
class SampleSource {
 public:
  virtual ~SampleSource() = default;

  virtual const SoundFormat& format() const = 0;

  // Reads up to interleaved.size() / channel_count whole frames into `interleaved` (frame by
  // frame, channel by channel); returns the frames read, 0 at the end. Throws CheckError on a
  // read error or a sample that is not a number.
  virtual std::size_t read(std::span<double> interleaved) = 0;
};

}  // namespace mpxcheck
