#include "reading/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include "check_error.h"
#include "os/huge_pages.h"
#include "os/processor.h"

#if MPXCHECK_AVX2_CODE
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "os/sound_file_open.h"
#include "reading/riff_check.h"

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
  errno = 0;
  const std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int reason = errno;
    throw CheckError(reason != 0 ? "cannot read: " + std::generic_category().message(reason)
                                 : std::string("cannot read"));
  }
}

// Integer samples of 16, 24 or 32 bits as doubles, code c of a b-bit format as c / 2^(b-1) (as
// libsndfile scales them): the codes are moved to the top of a 32-bit integer and scaled by
// 2^-31, which is exact.
// libsndfile's scale: a code, shifted to the top of 32 bits, over 2^31.
constexpr double code_scale = 1.0 / 2147483648.0;

#if MPXCHECK_AVX2_CODE
// 24-bit samples to doubles eight at a time, each 32-bit lane made from three bytes and a zero
// below them; returns how many were converted, leaving the rest to the caller. The last two
// loads reach 16 bytes ahead, so the loop stops ten samples before the end.
[[gnu::target("avx2")]] std::size_t codes24_to_doubles_avx2(const unsigned char* in,
                                                            std::span<double> out) {
  // In each 16-byte half, the bytes of four samples to the top of four lanes (-1: a zero byte).
  const __m256i spread = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11));
  const __m256d scale = _mm256_set1_pd(code_scale);
  std::size_t i = 0;
  for (; i + 10 <= out.size(); i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 12));
    const __m256i codes = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread);
    _mm256_storeu_pd(&out[i],
                     _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(codes)), scale));
    _mm256_storeu_pd(&out[i + 4],
                     _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(codes, 1)), scale));
  }
  return i;
}
#endif

void integers_to_doubles(const unsigned char* in, std::size_t sample_bytes, std::span<double> out) {
  constexpr double scale = code_scale;
  const auto byte = [](const unsigned char* p, unsigned shift) {
    return static_cast<std::uint32_t>(*p) << shift;
  };
  switch (sample_bytes) {
    case 2:
      for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char* p = in + 2 * i;
        out[i] = static_cast<std::int32_t>(byte(p, 16) | byte(p + 1, 24)) * scale;
      }
      break;
    case 3: {
      std::size_t i = 0;
#if MPXCHECK_AVX2_CODE
      if (use_avx2()) i = codes24_to_doubles_avx2(in, out);
#endif
      if constexpr (std::endian::native == std::endian::little) {
        // Four bytes at a time, the fourth belonging to the next sample and shifted out: one
        // load a sample instead of three. The last sample has no next one to read into.
#if defined(__SSE2__)
        // Four samples to a register, converted two at a time (the same exact values).
        const __m128d scale2 = _mm_set1_pd(scale);
        for (; i + 4 < out.size(); i += 4) {
          std::array<std::uint32_t, 4> four{};
          for (std::size_t k = 0; k < 4; ++k) std::memcpy(&four[k], in + 3 * (i + k), 4);
          __m128i codes;
          std::memcpy(&codes, four.data(), sizeof codes);
          codes = _mm_slli_epi32(codes, 8);
          _mm_storeu_pd(&out[i], _mm_mul_pd(_mm_cvtepi32_pd(codes), scale2));
          _mm_storeu_pd(&out[i + 2], _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(codes, 8)), scale2));
        }
#endif
        for (; i + 1 < out.size(); ++i) {
          std::uint32_t four = 0;
          std::memcpy(&four, in + 3 * i, sizeof four);
          out[i] = static_cast<std::int32_t>(four << 8u) * scale;
        }
      }
      for (; i < out.size(); ++i) {
        const unsigned char* p = in + 3 * i;
        out[i] = static_cast<std::int32_t>(byte(p, 8) | byte(p + 1, 16) | byte(p + 2, 24)) * scale;
      }
      break;
    }
    default:
      for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char* p = in + 4 * i;
        out[i] = static_cast<std::int32_t>(byte(p, 0) | byte(p + 1, 8) | byte(p + 2, 16) |
                                           byte(p + 3, 24)) *
                 scale;
      }
      break;
  }
}

// A sample that is not a number (NaN, infinity) has no level; larger finite ones are measured.
bool all_finite(std::span<const double> samples) {
  constexpr double largest = std::numeric_limits<double>::max();
  bool finite = true;
  for (const double sample : samples) finite &= std::abs(sample) <= largest;
  return finite;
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
  if (info.samplerate < minimum_sample_rate_hz) {
    throw CheckError("sample rate " + format_rate(info.samplerate) + " is below " +
                     format_rate(minimum_sample_rate_hz) + " (the stereo subband reaches 53 kHz)");
  }
  if (info.channels < 1 || info.frames < 1) throw CheckError("the file holds no samples");
  format_.channel_count = static_cast<std::size_t>(info.channels);
  format_.frames = static_cast<std::size_t>(info.frames);
  end_frame_ = format_.frames;
  const int sub = info.format & SF_FORMAT_SUBMASK;
  if ((sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_24 || sub == SF_FORMAT_PCM_32) &&
      (info.format & SF_FORMAT_ENDMASK) != SF_ENDIAN_BIG) {
    raw_sample_bytes_ = static_cast<std::size_t>(format_.integer_bits / 8);
  }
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
  const auto wanted =
      static_cast<sf_count_t>(std::min(interleaved.size() / format_.channel_count,
                                       end_frame_ > position_ ? end_frame_ - position_ : 0));
  if (raw_sample_bytes_ > 0) {
    const std::size_t frames = read_bytes(raw_, static_cast<std::size_t>(wanted));
    bytes_to_samples(raw_, interleaved.first(frames * format_.channel_count));
    return frames;
  }
  const sf_count_t got = sf_readf_double(file_.get(), interleaved.data(), wanted);
  if (sf_error(file_.get()) != SF_ERR_NO_ERROR) {
    throw CheckError(std::string("unreadable WAV file: ") + sf_strerror(file_.get()));
  }
  const auto frames = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
  position_ += frames;
  if (!all_finite(interleaved.first(frames * format_.channel_count))) {
    throw CheckError("the file holds samples that are not numbers");
  }
  return frames;
}

std::size_t SoundFile::read_bytes(std::vector<unsigned char>& bytes, std::size_t frames) {
  const std::size_t wanted = std::min(frames, end_frame_ > position_ ? end_frame_ - position_ : 0);
  const std::size_t frame_bytes = raw_sample_bytes_ * format_.channel_count;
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
  integers_to_doubles(bytes.data(), raw_sample_bytes_,
                      interleaved.first(bytes.size() / raw_sample_bytes_));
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
