/*
 * Loads a WAV, extensible WAV or RF64 file into per-channel doubles. read_audio_file first checks
 * that the path is a readable regular file, then has check_riff_file vet the RIFF/RF64 WAVE
 * header. Only then does it open the file through open_sound_file and libsndfile. It names the
 * container and sample format from the format's type and subtype bits and rejects any it does not
 * know. It then reads the interleaved frames in blocks and splits them by channel. Every failure
 * throws CheckError with a reason, and the SndfileHandle deleter closes the libsndfile handle on
 * every exit, throws included.
 */
#include "reading/audio_file.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "check_error.h"
#include "os/sound_file_open.h"
#include "reading/riff_check.h"

namespace {

// Deleter for the unique_ptr, so sf_close runs whether read_audio_file returns or throws after the
// open succeeded.
struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// Looks only at the container bits; any other container gives nullopt, which read_audio_file turns
// into "not a WAV file".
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

// Looks only at the sample encoding bits; encodings not listed here give nullopt and are rejected
// as unsupported.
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

// Rounds to whole hertz for messages, e.g. 128000.0 becomes "128000 Hz".
std::string format_rate(double rate_hz) { return std::to_string(std::lround(rate_hz)) + " Hz"; }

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
  // Cleared so that a nonzero errno after a failed open comes from this attempt; when it stays 0
  // the message is the bare "cannot read".
  errno = 0;
  const std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int reason = errno;
    throw CheckError(reason != 0 ? "cannot read: " + std::generic_category().message(reason)
                                 : std::string("cannot read"));
  }
}

}  // namespace

AudioFile read_audio_file(const std::filesystem::path& path) {
  require_readable_file(path);
  // The header check runs before libsndfile opens the file, so non-WAV input and header faults get
  // check_riff_file's own wording instead of libsndfile's.
  const RiffFinding riff = check_riff_file(path);
  if (!riff.is_wave) throw CheckError("not a WAV file (no RIFF/RF64 WAVE header)");
  if (!riff.problem.empty()) throw CheckError(riff.problem);

  SF_INFO info{};
  SndfileHandle file(open_sound_file(path, &info));
  // With a null handle, sf_strerror reports why the most recent open failed.
  if (!file) throw CheckError(std::string("unreadable WAV file: ") + sf_strerror(nullptr));

  AudioFile audio;
  const std::optional<std::string> container = container_name(info.format);
  const std::optional<std::string> sample_format = sample_format_name(info.format);
  // Reached when libsndfile opened the file as some container other than the three named ones.
  if (!container) throw CheckError("not a WAV file");
  if (!sample_format) throw CheckError("unsupported sample format (not PCM or float)");
  audio.container = *container;
  audio.sample_format = *sample_format;
  audio.sample_rate_hz = info.samplerate;
  if (audio.sample_rate_hz < minimum_sample_rate_hz) {
    throw CheckError("sample rate " + format_rate(audio.sample_rate_hz) + " is below " +
                     format_rate(minimum_sample_rate_hz) + " (the stereo subband reaches 53 kHz)");
  }
  // Guards the casts below: after this check both counts are at least 1, so converting them to
  // size_t cannot wrap a negative value.
  if (info.channels < 1 || info.frames < 1) throw CheckError("the file holds no samples");

  const auto channel_count = static_cast<std::size_t>(info.channels);
  const auto frame_count = static_cast<std::size_t>(info.frames);
  audio.channels.assign(channel_count, std::vector<double>());
  // Reserving the declared length means the push_backs below do not reallocate for a file that
  // matches its header.
  for (auto& channel : audio.channels) channel.reserve(frame_count);

  constexpr sf_count_t frames_per_read = 16384;
  // One block of frames_per_read frames, interleaved: sample c of frame f sits at f *
  // channel_count + c. With 2 channels, frame 3's right sample is index 7.
  std::vector<double> interleaved(static_cast<std::size_t>(frames_per_read) * channel_count);
  for (;;) {
    const sf_count_t got = sf_readf_double(file.get(), interleaved.data(), frames_per_read);
    if (got <= 0) break;
    for (std::size_t frame = 0; frame < static_cast<std::size_t>(got); ++frame) {
      for (std::size_t c = 0; c < channel_count; ++c) {
        audio.channels[c].push_back(interleaved[frame * channel_count + c]);
      }
    }
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    throw CheckError(std::string("unreadable WAV file: ") + sf_strerror(file.get()));
  }
  // Every channel got the same number of pushes, so frames() (the first channel's size) is the
  // count read. Fewer than the header declares means the data ended early.
  if (audio.frames() < frame_count) {
    throw CheckError("truncated: " + std::to_string(audio.frames()) + " of " +
                     std::to_string(frame_count) + " frames could be read");
  }
  // Runs over the whole decoded file after reading, so a single NaN or infinity anywhere fails it.
  for (const auto& channel : audio.channels) {
    for (const double sample : channel) {
      if (!std::isfinite(sample)) throw CheckError("the file holds samples that are not numbers");
    }
  }
  return audio;
}
