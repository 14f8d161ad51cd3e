#include "reading/sound_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "portable_loops.h"
#include "test_support.h"

namespace mpxcheck {

namespace {

void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xffu);
  out += static_cast<char>((value >> 8u) & 0xffu);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffffu);
  put16(out, value >> 16u);
}

// A plain RIFF WAVE of one channel at 192 kHz holding `data` as samples of `bits` bits (format
// tag 1, integer, or 3, float).
std::string wave_file(unsigned tag, unsigned bits, const std::string& data) {
  std::string out = "RIFF";
  put32(out, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size()));
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, tag);
  put16(out, 1);
  put32(out, 192000);
  put32(out, 192000 * bits / 8);
  put16(out, bits / 8);
  put16(out, bits);
  out += "data";
  put32(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

// Integer codes, little-endian two's complement of `bits` bits (8-bit WAV samples are unsigned,
// offset by 128).
std::string integer_data(const std::vector<std::int64_t>& codes, unsigned bits) {
  std::string out;
  for (const std::int64_t code : codes) {
    const auto raw = static_cast<std::uint32_t>(bits == 8 ? code + 128 : code);
    for (unsigned b = 0; b < bits / 8; ++b) out += static_cast<char>((raw >> (8 * b)) & 0xffu);
  }
  return out;
}

}  // namespace

TEST(SoundFileTest, IntegerCodesReadAsCodeOverFullScale) {
  // Code c of a b-bit format must read as exactly c / 2^(b-1): the largest and smallest codes,
  // zero, one code either side, and a few from the middle of the range.
  struct Case {
    std::string name;
    unsigned bits;
    bool portable = false;  // only the portable conversion loops, not the processor's widest
  };
  const std::vector<Case> cases = {
      {"8-bit, read by the library", 8},
      {"16-bit", 16},
      {"24-bit", 24},  // AVX2 where the processor has it
      {"24-bit, portable loop", 24, true},
      {"32-bit", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PortableLoopsOnly> only;
    if (c.portable) only.emplace();
    const std::int64_t full = std::int64_t{1} << (c.bits - 1);
    std::vector<std::int64_t> codes = {full - 1, -full, 0, 1, -1, full / 3, -full / 5 - 7};
    // Enough samples to fill several reads and leave a part of one.
    for (std::int64_t i = 0; i < 70000; ++i) codes.push_back((i * 7919) % full - full / 2);
    ScratchDir dir;
    const std::filesystem::path path = dir.path() / "codes.wav";
    std::ofstream(path, std::ios::binary) << wave_file(1, c.bits, integer_data(codes, c.bits));

    SoundFile file(path);
    ASSERT_EQ(file.format().frames, codes.size());
    std::vector<double> read(codes.size() + 10);
    std::size_t got = 0;
    while (const std::size_t now = file.read(std::span(read).subspan(got, 4096))) got += now;
    ASSERT_EQ(got, codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      ASSERT_EQ(read[i], std::ldexp(static_cast<double>(codes[i]), 1 - static_cast<int>(c.bits)))
          << "sample " << i;
    }
    // A stretch read back from the middle, and one from a part of the file.
    const std::array<std::size_t, 1> channel = {0};
    const std::vector<double> stretch = file.read_stretch(channel, {12345, 23456}).front();
    ASSERT_EQ(stretch.size(), 23456u - 12345u);
    EXPECT_EQ(stretch.front(), read[12345]);
    EXPECT_EQ(stretch.back(), read[23455]);
    file.limit_to({1000, 50000});
    const std::vector<double> part = file.read_stretch(channel, {5, 6}).front();
    EXPECT_EQ(part.at(0), read[1005]);
  }
}

TEST(SoundFileTest, FloatSamplesReadAsTheyAre) {
  const std::vector<float> values = {0.0f, 1.0f, -1.0f, 0.5f, -0.123456f, 1.25f};
  std::string data(values.size() * 4, '\0');
  std::memcpy(data.data(), values.data(), data.size());
  ScratchDir dir;
  const std::filesystem::path path = dir.path() / "float.wav";
  std::ofstream(path, std::ios::binary) << wave_file(3, 32, data);
  SoundFile file(path);
  std::vector<double> read(values.size());
  ASSERT_EQ(file.read(read), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(read[i], values[i]) << "sample " << i;
}

}  // namespace mpxcheck
