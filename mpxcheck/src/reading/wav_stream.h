// Reads a WAV stream as it arrives (a recorder writing into a pipe): the header once, then the
// samples until the stream ends, whatever length the header gives.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "reading/sample_bytes.h"
#include "reading/sample_source.h"
#include "reading/wav_header.h"

namespace mpxcheck {

// A RIFF WAVE, extensible WAVE or RF64 stream read front to back, never seeking. A recorder that
// writes into a pipe cannot go back to fill in the lengths, so it writes 0, 0xFFFFFFFF or a guess:
// the lengths in the header are ignored and the samples run to the end of the stream. Samples are
// scaled as SoundFile scales them (1.0 is digital full scale).
class WavStream : public SampleSource {
 public:
  // Reads the header up to the first sample (read_wav_header). Throws CheckError with the reason
  // when the stream is not a WAV stream (at once, from its first 12 bytes), its format is not one
  // we read, or it ends before its first sample.
  explicit WavStream(ByteSource source);

  // format().frames stays 0: the length is not known until the stream ends.
  const SoundFormat& format() const override { return format_; }

  // Reads up to interleaved.size() / channel_count whole frames into `interleaved`, as soon as at
  // least one has arrived; returns the frames read, 0 at the end of the stream. Throws CheckError
  // on a read error or a sample that is not a number.
  std::size_t read(std::span<double> interleaved) override;

  // Bytes of an incomplete last frame: the writer stopped in the middle of one. Known once read()
  // has returned 0.
  std::size_t trailing_bytes() const { return pending_; }
  std::size_t frame_bytes() const { return frame_bytes_; }

 private:
  ByteSource source_;
  SoundFormat format_;
  SampleEncoding encoding_;
  std::size_t frame_bytes_ = 0;
  std::vector<unsigned char> bytes_;  // read but not yet converted: less than a frame between reads
  std::size_t pending_ = 0;           // of bytes_
};

}  // namespace mpxcheck
