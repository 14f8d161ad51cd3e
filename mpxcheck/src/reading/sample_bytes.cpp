#include "reading/sample_bytes.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "os/processor.h"

#if MPXCHECK_AVX2_CODE
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpxcheck {

namespace {

// Integer samples of 16, 24 or 32 bits: the codes are moved to the top of a 32-bit integer and
// scaled by 2^-31, which is exact.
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

std::uint32_t little32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8u) |
         (static_cast<std::uint32_t>(p[2]) << 16u) | (static_cast<std::uint32_t>(p[3]) << 24u);
}

// 8-bit samples are unsigned, 128 standing for zero.
void unsigned8_to_doubles(const unsigned char* in, std::span<double> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (static_cast<int>(in[i]) - 128) / 128.0;
}

// Floats are read byte by byte, so a big-endian machine reads them too.
void floats_to_doubles(const unsigned char* in, std::size_t sample_bytes, std::span<double> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char* p = in + sample_bytes * i;
    if (sample_bytes == 4) {
      const std::uint32_t raw = little32(p);
      float value = 0;
      std::memcpy(&value, &raw, sizeof value);
      out[i] = value;
    } else {
      const std::uint64_t raw = little32(p) | (static_cast<std::uint64_t>(little32(p + 4)) << 32u);
      double value = 0;
      std::memcpy(&value, &raw, sizeof value);
      out[i] = value;
    }
  }
}

}  // namespace

void bytes_to_samples(std::span<const unsigned char> bytes, SampleEncoding encoding,
                      std::span<double> samples) {
  const std::span<double> out = samples.first(bytes.size() / encoding.bytes);
  if (encoding.is_float) {
    floats_to_doubles(bytes.data(), encoding.bytes, out);
  } else if (encoding.bytes == 1) {
    unsigned8_to_doubles(bytes.data(), out);
  } else {
    integers_to_doubles(bytes.data(), encoding.bytes, out);
  }
}

// A sample that is not a number (NaN, infinity) has no level; larger finite ones are measured.
bool all_finite(std::span<const double> samples) {
  constexpr double largest = std::numeric_limits<double>::max();
  bool finite = true;
  for (const double sample : samples) finite &= std::abs(sample) <= largest;
  return finite;
}

}  // namespace mpxcheck
