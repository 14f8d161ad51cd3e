// The one converter of sample bytes, which a file and a pipe both read through: every format,
// every length (the vector loops leave different tails), the widest loops and the portable ones.
#include "reading/sample_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "portable_loops.h"

namespace mpxcheck {

namespace {

// Little-endian bytes of integer codes of `bits` bits (8-bit ones unsigned, offset by 128).
std::vector<unsigned char> integer_bytes(const std::vector<std::int64_t>& codes, unsigned bits) {
  std::vector<unsigned char> out;
  for (const std::int64_t code : codes) {
    const auto raw = static_cast<std::uint64_t>(bits == 8 ? code + 128 : code);
    for (unsigned b = 0; b < bits / 8; ++b)
      out.push_back(static_cast<unsigned char>(raw >> (8 * b)));
  }
  return out;
}

TEST(SampleBytesTest, IntegerCodesOfEveryLengthReadAsCodeOverFullScale) {
  struct Case {
    std::string name;
    unsigned bits;
    bool portable = false;  // only the portable loops, not the processor's widest
  };
  const std::vector<Case> cases = {
      {"8-bit, unsigned", 8},
      {"16-bit", 16},
      {"24-bit, AVX2 where the processor has it", 24},
      {"24-bit, portable loops", 24, true},
      {"32-bit", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PortableLoopsOnly> only;
    if (c.portable) only.emplace();
    const std::int64_t full = std::int64_t{1} << (c.bits - 1);
    // Every length up to past two of the widest loop's steps and its ten-sample tail.
    for (std::size_t count = 1; count <= 40; ++count) {
      SCOPED_TRACE(count);
      std::vector<std::int64_t> codes;
      for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t extremes[] = {full - 1, -full, 0, -1};
        codes.push_back(i < 4 ? extremes[i]
                              : (static_cast<std::int64_t>(i) * 7919) % full - full / 2);
      }
      const std::vector<unsigned char> bytes = integer_bytes(codes, c.bits);
      // One sample more than given, which must be left alone.
      std::vector<double> samples(count + 1, 42.0);
      bytes_to_samples(bytes, {c.bits / 8, false}, samples);
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(samples[i],
                  std::ldexp(static_cast<double>(codes[i]), 1 - static_cast<int>(c.bits)))
            << "sample " << i;
      }
      EXPECT_EQ(samples[count], 42.0);
    }
  }
}

TEST(SampleBytesTest, FloatsReadAsTheyAreAndNotANumberIsFound) {
  const std::vector<double> values = {0.0, 1.0, -1.0, 0.5, -0.123456, 1.25, 3e-300};
  struct Case {
    std::string name;
    std::size_t bytes;
  };
  for (const Case& c : std::vector<Case>{{"32-bit float", 4}, {"64-bit float", 8}}) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes(values.size() * c.bytes);
    std::vector<double> expected;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (c.bytes == 4) {
        const auto value = static_cast<float>(values[i]);
        std::memcpy(bytes.data() + 4 * i, &value, 4);
        expected.push_back(value);
      } else {
        std::memcpy(bytes.data() + 8 * i, &values[i], 8);
        expected.push_back(values[i]);
      }
    }
    std::vector<double> samples(values.size());
    bytes_to_samples(bytes, {c.bytes, true}, samples);
    EXPECT_EQ(samples, expected);
    EXPECT_TRUE(all_finite(samples));
    samples[3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(all_finite(samples));
    samples[3] = -std::numeric_limits<double>::infinity();
    EXPECT_FALSE(all_finite(samples));
  }
}

}  // namespace

}  // namespace mpxcheck
