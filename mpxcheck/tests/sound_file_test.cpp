#include "reading/sound_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check_error.h"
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

constexpr int libsndfile_rate_hz = 192000;
constexpr int libsndfile_channels = 2;

// Writes `frames` frames of two channels with libsndfile, an independent writer, as `format`;
// returns the samples mpxcheck must read back (code / 2^(bits-1) of each integer code, floats as
// they are). With `list_after_data`, a LIST chunk (a title) follows the samples.
std::vector<double> write_with_libsndfile(const std::filesystem::path& path, int format, int bits,
                                          std::size_t frames, bool list_after_data) {
  SF_INFO info{};
  info.samplerate = libsndfile_rate_hz;
  info.channels = libsndfile_channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return {};
  const std::int64_t full = std::int64_t{1} << (bits - 1);
  std::vector<double> expected;
  std::vector<int> codes;
  for (std::size_t i = 0; i < frames * libsndfile_channels; ++i) {
    const std::int64_t code = (static_cast<std::int64_t>(i) * 7919) % full - full / 2;
    codes.push_back(static_cast<int>(code * (std::int64_t{1} << (32 - bits))));
    expected.push_back(std::ldexp(static_cast<double>(code), 1 - bits));
  }
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
    const std::vector<float> values(expected.begin(), expected.end());
    sf_writef_float(file, values.data(), static_cast<sf_count_t>(frames));
  } else {
    sf_writef_int(file, codes.data(), static_cast<sf_count_t>(frames));
  }
  if (list_after_data) sf_set_string(file, SF_STR_TITLE, "written after the samples");
  EXPECT_EQ(sf_close(file), 0);
  return expected;
}

// The offset of the chunk `id` in a RIFF file's bytes (walking the chunks); npos when absent.
std::size_t find_chunk(const std::string& bytes, const std::string& id) {
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    if (bytes.compare(at, 4, id) == 0) return at;
    std::uint32_t size = 0;
    for (int b = 3; b >= 0; --b)
      size = (size << 8u) | static_cast<unsigned char>(bytes[at + 4 + b]);
    at += 8 + size + (size & 1u);
  }
  return std::string::npos;
}

void set16(std::string& bytes, std::size_t at, std::uint32_t value) {
  std::string field;
  put16(field, value);
  bytes.replace(at, 2, field);
}

void set32(std::string& bytes, std::size_t at, std::uint32_t value) {
  std::string field;
  put32(field, value);
  bytes.replace(at, 4, field);
}

}  // namespace

// Every chunk layout read by the one header parser from files libsndfile writes (some edited as a
// recorder or another writer would leave them): the frames the data chunk holds, and the same
// samples front to back and through a seek to the end; or the reason the file is refused.
TEST(SoundFileTest, ReadsEachLayoutOfAnIndependentWriter) {
  struct Case {
    std::string name;
    int format;  // libsndfile's
    int bits;    // of the codes written
    std::string container;
    std::function<void(std::string&)> edit = {};  // of the written bytes; may be empty
    bool list_after_data = false;
    std::string error = {};  // empty: read back
  };
  const std::vector<Case> cases = {
      // The extensible header (format tag 0xFFFE, subformat PCM).
      {"extensible 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 24, "WAV (extensible)", {}},
      // RF64: the data size in the ds64 chunk, 0xFFFFFFFF in the data chunk.
      {"RF64 16-bit", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 16, "RF64", {}},
      // Float, with libsndfile's PEAK chunk before the data.
      {"float with a PEAK chunk", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16, "WAV", {}},
      // A LIST chunk after the data is no samples.
      {"LIST after the data", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, "WAV", {}, true},
      // A streamed file: its writer left the data size at 0, or at 0xFFFFFFFF; the data runs to
      // the end of the file.
      {"data size 0", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, "WAV",
       [](std::string& b) { set32(b, find_chunk(b, "data") + 4, 0); }},
      {"data size 0xFFFFFFFF", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32, "WAV",
       [](std::string& b) { set32(b, find_chunk(b, "data") + 4, 0xFFFFFFFF); }},
      // An odd-sized chunk before the data, with its pad byte: the samples start one byte later
      // than its size says.
      {"odd chunk before the data", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8, "WAV",
       [](std::string& b) {
         b.insert(find_chunk(b, "data"), std::string("junk\x03\0\0\0abc\0", 12));
       }},
      // A compressed format libsndfile writes (Microsoft ADPCM, format tag 2).
      {"ADPCM",
       SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM,
       16,
       "",
       {},
       false,
       "unsupported sample format (not PCM or float)"},
      // A block align that does not fit the channels' samples.
      {"block align", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, "",
       [](std::string& b) { set16(b, find_chunk(b, "fmt ") + 8 + 12, 6); }, false,
       "malformed WAV file: 6 bytes a frame for 2 channels of 16 bits"},
  };
  constexpr std::size_t frames = 30000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::filesystem::path path = dir.path() / "written.wav";
    const std::vector<double> expected =
        write_with_libsndfile(path, c.format, c.bits, frames, c.list_after_data);
    ASSERT_FALSE(expected.empty());
    if (c.edit) {
      std::string bytes = read_file(path);
      c.edit(bytes);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    if (c.list_after_data) {
      ASSERT_NE(find_chunk(read_file(path), "LIST"), std::string::npos);
    }
    if (!c.error.empty()) {
      try {
        SoundFile file(path);
        ADD_FAILURE() << "read, not refused";
      } catch (const CheckError& error) {
        EXPECT_EQ(std::string(error.what()), c.error);
      }
      continue;
    }
    SoundFile file(path);
    EXPECT_EQ(file.format().container, c.container);
    ASSERT_EQ(file.format().frames, frames);
    ASSERT_EQ(file.format().channel_count, 2u);
    std::vector<double> read(expected.size() + 10);
    std::size_t got = 0;
    while (const std::size_t now = file.read(std::span(read).subspan(got, 4096))) got += now * 2;
    ASSERT_EQ(got, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(read[i], expected[i]) << "sample " << i;
    }
    // The last frames again, through a seek from the first sample byte.
    const std::array<std::size_t, 2> channels = {1, 0};
    const std::vector<std::vector<double>> end = file.read_stretch(channels, {frames - 3, frames});
    EXPECT_EQ(end[0].back(), expected[2 * frames - 1]);
    EXPECT_EQ(end[1].front(), expected[2 * (frames - 3)]);
  }
}

TEST(SoundFileTest, IntegerCodesReadAsCodeOverFullScale) {
  // Code c of a b-bit format must read as exactly c / 2^(b-1): the largest and smallest codes,
  // zero, one code either side, and a few from the middle of the range.
  struct Case {
    std::string name;
    unsigned bits;
    bool portable = false;  // only the portable conversion loops, not the processor's widest
  };
  const std::vector<Case> cases = {
      {"8-bit (unsigned, offset by 128)", 8},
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
