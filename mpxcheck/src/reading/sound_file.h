// Reads a WAV in blocks of doubles: any format and length, read the same way in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "reading/sample_bytes.h"
#include "reading/sample_source.h"
#include "reading/sample_span.h"

namespace mpxcheck {

struct FileCloser {
  void operator()(std::FILE* file) const;
};

// An open RIFF WAVE, extensible WAVE or RF64 file, its header read by read_wav_header (the parser
// a pipe's header goes through too) and its samples read as doubles. Integer samples are scaled by
// the format's own full scale (2^(bits-1): 32768 for 16-bit, 8388608 for 24-bit), so 1.0 is
// digital full scale, the peak of the largest sine the format can hold (AES17 "dBFS"); float
// samples are taken as they are. A class because it guards the file and its read position.
class SoundFile : public SampleSource {
 public:
  // Throws CheckError with the reason when the file is missing or unreadable, is not a WAV file,
  // is malformed or truncated, holds no samples or has too low a sample rate.
  explicit SoundFile(const std::filesystem::path& path);
  ~SoundFile() override;
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  const SoundFormat& format() const override { return format_; }

  // From here on the file reads as if it held only the frames `part` (within format().frames):
  // format().frames becomes part.size(), read() starts at part.begin and ends at part.end, and
  // read_stretch() counts from part.begin. Throws CheckError when the seek fails.
  void limit_to(SampleSpan part);

  // From the current position (SampleSource::read).
  std::size_t read(std::span<double> interleaved) override;

  // read() in two steps, which may run on two threads: the bytes of up to `frames` frames into
  // `bytes` (resized to them; returns the frames, 0 at the end), then their samples into
  // `interleaved` (frames × channel_count); the same samples as read() gives. read_bytes throws
  // CheckError on a read error, bytes_to_samples on a sample that is not a number.
  std::size_t frame_bytes() const { return encoding_.bytes * format_.channel_count; }
  std::size_t read_bytes(std::vector<unsigned char>& bytes, std::size_t frames);
  void bytes_to_samples(std::span<const unsigned char> bytes, std::span<double> interleaved) const;

  // The samples of `channels` (0-based) over `span`, one vector per channel: a stretch read back
  // after the first pass, so that only it is ever held in memory.
  std::vector<std::vector<double>> read_stretch(std::span<const std::size_t> channels,
                                                SampleSpan span);

 private:
  void seek(std::size_t frame);  // in the whole file

  std::unique_ptr<std::FILE, FileCloser> file_;
  SoundFormat format_;
  std::uint64_t data_offset_ = 0;  // of the first sample byte in the file
  std::size_t first_frame_ = 0;    // of the part read, in the whole file
  std::size_t end_frame_ = 0;      // one past its last frame
  std::size_t position_ = 0;       // the next frame read()
  // The samples are read as bytes, in large blocks, and converted by sample_bytes.h.
  SampleEncoding encoding_;
  std::vector<unsigned char> raw_;
};

}  // namespace mpxcheck
