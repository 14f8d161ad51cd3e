#include "reading/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <optional>
#include <system_error>

#include "check_error.h"
#include "os/huge_pages.h"
#include "os/sound_file_open.h"
#include "reading/riff_check.h"
#include "reading/sample_bytes.h"

namespace mpxcheck {

namespace {

std::optional<std::string> container_name(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
      return "WAV";
    case SF_FORMAT_WAVEX:
      return "WAV (extensible)";
    case SF_FORMAT_RF64:
      return "RF64";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> sample_format_name(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
      return "8-bit integer";
    case SF_FORMAT_PCM_16:
      return "16-bit integer";
    case SF_FORMAT_PCM_24:
      return "24-bit integer";
    case SF_FORMAT_PCM_32:
      return "32-bit integer";
    case SF_FORMAT_FLOAT:
      return "32-bit float";
    case SF_FORMAT_DOUBLE:
      return "64-bit float";
    default:
      return std::nullopt;
  }
}

// Bits of an integer sample format; 0 for float.
int integer_bits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
      return 32;
    default:
      return 0;
  }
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
  errno = 0;
  const std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int reason = errno;
    throw CheckError(reason != 0 ? "cannot read: " + std::generic_category().message(reason)
                                 : std::string("cannot read"));
  }
}

}  // namespace

void SndfileCloser::operator()(::sf_private_tag* file) const { sf_close(file); }

SoundFile::SoundFile(const std::filesystem::path& path) {
  require_readable_file(path);
  const RiffFinding riff = check_riff_file(path);
  if (!riff.is_wave) throw CheckError("not a WAV file (no RIFF/RF64 WAVE header)");
  if (!riff.problem.empty()) throw CheckError(riff.problem);

  SF_INFO info{};
  file_.reset(open_sound_file(path, &info));
  if (!file_) throw CheckError(std::string("unreadable WAV file: ") + sf_strerror(nullptr));
  const std::optional<std::string> container = container_name(info.format);
  const std::optional<std::string> sample_format = sample_format_name(info.format);
  if (!container) throw CheckError("not a WAV file");
  if (!sample_format) throw CheckError("unsupported sample format (not PCM or float)");
  format_.container = *container;
  format_.sample_format = *sample_format;
  format_.integer_bits = integer_bits(info.format);
  format_.sample_rate_hz = info.samplerate;
  if (info.channels < 1 || info.frames < 1) {
    check_rate_and_channels(info.samplerate, 0);
    throw CheckError("the file holds no samples");
  }
  check_rate_and_channels(info.samplerate, static_cast<std::size_t>(info.channels));
  format_.channel_count = static_cast<std::size_t>(info.channels);
  format_.frames = static_cast<std::size_t>(info.frames);
  end_frame_ = format_.frames;
  const bool is_float = format_.integer_bits == 0;
  const bool is_double = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
  encoding_.is_float = is_float;
  encoding_.bytes =
      is_float ? (is_double ? 8 : 4) : static_cast<std::size_t>(format_.integer_bits / 8);
}

SoundFile::~SoundFile() = default;

void SoundFile::limit_to(SampleSpan part) {
  seek(first_frame_ + part.begin);
  first_frame_ += part.begin;
  end_frame_ = first_frame_ + part.size();
  format_.frames = part.size();
}

void SoundFile::seek(std::size_t frame) {
  if (sf_seek(file_.get(), static_cast<sf_count_t>(frame), SEEK_SET) < 0) {
    throw CheckError(std::string("cannot seek in the WAV file: ") + sf_strerror(file_.get()));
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
  const std::size_t frame_bytes = encoding_.bytes * format_.channel_count;
  bytes.resize(wanted * frame_bytes);
  const sf_count_t got =
      sf_read_raw(file_.get(), bytes.data(), static_cast<sf_count_t>(bytes.size()));
  if (sf_error(file_.get()) != SF_ERR_NO_ERROR) {
    throw CheckError(std::string("unreadable WAV file: ") + sf_strerror(file_.get()));
  }
  const std::size_t read = static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) / frame_bytes;
  bytes.resize(read * frame_bytes);
  position_ += read;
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
