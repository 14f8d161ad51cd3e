#include "reading/sound_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include "check_error.h"
#include "os/huge_pages.h"
#include "os/sound_file_open.h"
#include "reading/sample_bytes.h"
#include "reading/wav_header.h"

namespace mpxcheck {

namespace {

std::string system_reason(int error) {
  return error != 0 ? "cannot read: " + std::generic_category().message(error)
                    : std::string("cannot read");
}

// Throws CheckError with the system's reason when `path` is not a file we may read: a folder, a
// device or pipe (which could block or never end), or one the user lacks the permission for.
void require_readable_file(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error == std::errc::no_such_file_or_directory) throw CheckError("no such file");
  if (error) throw CheckError("cannot read: " + error.message());
  if (std::filesystem::is_directory(status)) throw CheckError("a folder, not a WAV file");
  if (!std::filesystem::is_regular_file(status)) {
    throw CheckError("not a regular file (a device, pipe or socket)");
  }
}

// Reads as much of `buffer` as the file holds from where it stands; returns the bytes read.
std::size_t read_file(std::FILE* file, std::span<unsigned char> buffer) {
  errno = 0;
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
  if (got < buffer.size() && std::ferror(file)) throw CheckError(system_reason(errno));
  return got;
}

}  // namespace

void FileCloser::operator()(std::FILE* file) const { std::fclose(file); }

SoundFile::SoundFile(const std::filesystem::path& path) {
  require_readable_file(path);
  errno = 0;
  file_.reset(open_sound_file(path));
  if (!file_) throw CheckError(system_reason(errno));
  // Unbuffered: each read of a block of samples goes to the system as one read, straight into
  // its buffer (a stdio buffer would split it in two and copy its end). The header's few small
  // reads cost a call each.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  std::error_code error;
  const std::uint64_t file_bytes = std::filesystem::file_size(path, error);
  if (error) throw CheckError("cannot read: " + error.message());

  // The header through the parser a pipe's goes through; the file then stands at its first sample.
  std::FILE* file = file_.get();
  const WavHeader header = read_wav_header(
      [file](std::span<unsigned char> buffer) { return read_file(file, buffer); }, WavInput::file);
  const std::uint64_t frames = data_bytes_in_file(header, file_bytes) / header.frame_bytes;
  if (frames < 1) throw CheckError("the file holds no samples");
  format_ = header.format;
  format_.frames = static_cast<std::size_t>(frames);
  encoding_ = header.encoding;
  data_offset_ = header.data_offset;
  end_frame_ = format_.frames;
}

SoundFile::~SoundFile() = default;

void SoundFile::limit_to(SampleSpan part) {
  seek(first_frame_ + part.begin);
  first_frame_ += part.begin;
  end_frame_ = first_frame_ + part.size();
  format_.frames = part.size();
}

void SoundFile::seek(std::size_t frame) {
  errno = 0;
  if (!seek_sound_file(file_.get(), data_offset_ + std::uint64_t{frame} * frame_bytes())) {
    const int reason = errno;
    throw CheckError("cannot seek in the WAV file" +
                     (reason != 0 ? ": " + std::generic_category().message(reason) : ""));
  }
  position_ = frame;
}

std::size_t SoundFile::read(std::span<double> interleaved) {
  const std::size_t frames = read_bytes(raw_, interleaved.size() / format_.channel_count);
  bytes_to_samples(raw_, interleaved.first(frames * format_.channel_count));
  return frames;
}

std::size_t SoundFile::read_bytes(std::vector<unsigned char>& bytes, std::size_t frames) {
  const std::size_t wanted = std::min(frames, end_frame_ > position_ ? end_frame_ - position_ : 0);
  const std::size_t frame_bytes = this->frame_bytes();
  bytes.resize(wanted * frame_bytes);
  const std::size_t got = read_file(file_.get(), bytes);
  const std::size_t read = got / frame_bytes;
  bytes.resize(read * frame_bytes);
  position_ += read;
  // A file cut short while it is read ends in the middle of a frame: the next read starts at a
  // whole one.
  if (got % frame_bytes != 0) seek(position_);
  return read;
}

void SoundFile::bytes_to_samples(std::span<const unsigned char> bytes,
                                 std::span<double> interleaved) const {
  const std::span<double> samples = interleaved.first(bytes.size() / encoding_.bytes);
  mpxcheck::bytes_to_samples(bytes, encoding_, samples);
  if (encoding_.is_float && !all_finite(samples)) {
    throw CheckError("the file holds samples that are not numbers");
  }
}

std::vector<std::vector<double>> SoundFile::read_stretch(std::span<const std::size_t> channels,
                                                         SampleSpan span) {
  seek(first_frame_ + span.begin);
  // Each made in place: copies of one made first would cost a pass over each.
  std::vector<std::vector<double>> out(channels.size());
  for (std::vector<double>& channel : out) {
    channel.reserve(span.size());
    advise_huge_pages(channel.data(), span.size() * sizeof(double));
    channel.resize(span.size());
  }
  const std::size_t stride = format_.channel_count;
  constexpr std::size_t frames_per_read = 16384;
  // A file of one channel is read straight into its stretch; others through a block of frames.
  std::vector<double> interleaved(stride == 1 ? 0 : frames_per_read * stride);
  std::size_t done = 0;
  while (done < span.size()) {
    const std::size_t wanted = std::min(span.size() - done, frames_per_read);
    const std::span<double> into = stride == 1 && channels.size() == 1
                                       ? std::span(out[0]).subspan(done, wanted)
                                       : std::span(interleaved).first(wanted * stride);
    const std::size_t got = read(into);
    if (got == 0) throw CheckError("truncated: the file ended before its declared length");
    if (into.data() == interleaved.data()) {
      for (std::size_t c = 0; c < channels.size(); ++c) {
        double* channel = out[c].data() + done;
        for (std::size_t frame = 0; frame < got; ++frame) {
          channel[frame] = interleaved[frame * stride + channels[c]];
        }
      }
    }
    done += got;
  }
  return out;
}

}  // namespace mpxcheck
