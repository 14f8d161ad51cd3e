#include "wav/wav_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace mpx {
namespace {

std::string hex(const WavHeader& header) {
  return testing::hex_bytes(header.data(), header.size());
}

TEST(WavHeader, WholeHeaderBytes) {
  struct Case {
    const char* what;
    std::uint32_t seconds;
    std::string bytes;
  };
  const std::string format =
      "57 41 56 45 66 6d 74 20 10 00 00 00 01 00 02 00 00 ee 02 00 00 94 11 00 06 00 18 00 "
      "64 61 74 61 ";
  const Case cases[] = {
      // 1 s lead-in, 2 s tone, 1 s lead-out: 4,608,000 bytes of audio.
      {"four seconds", 4, "52 49 46 46 24 50 46 00 " + format + "00 50 46 00"},
      // Nothing to write: sizes 36 and 0.
      {"empty", 0, "52 49 46 46 24 00 00 00 " + format + "00 00 00 00"},
      // 3728 s, the longest the 32-bit sizes describe: 4,294,656,000 bytes, above 2^31.
      {"longest", 3728, "52 49 46 46 24 40 fb ff " + format + "00 40 fb ff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hex(make_wav_header(c.seconds * block_bytes)), c.bytes);
  }
}

// mpxset's audio files: the same header at another rate, the byte rate six bytes a frame.
TEST(WavHeader, OtherRates) {
  struct Case {
    const char* what;
    std::uint32_t rate;
    std::string rate_fields;  // frames and bytes per second
  };
  const Case cases[] = {
      {"44.1 kHz", 44100, "44 ac 00 00 98 09 04 00"},  // 44100, 264600
      {"48 kHz", 48000, "80 bb 00 00 00 65 04 00"},    // 48000, 288000
      {"96 kHz", 96000, "00 77 01 00 00 ca 08 00"},    // 96000, 576000
      // The multiplex files' rate: the same bytes as make_wav_header gives them.
      {"192 kHz", 192000, "00 ee 02 00 00 94 11 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WavHeader header = make_wav_header(3 * c.rate * 6, c.rate);
    EXPECT_EQ(hex(header).substr(24 * 3, 8 * 3 - 1), c.rate_fields);
    const WavHeader multiplex = make_wav_header(3 * c.rate * 6);
    // Everything else as in the multiplex files' header.
    EXPECT_EQ(hex(header).substr(0, 24 * 3), hex(multiplex).substr(0, 24 * 3));
    EXPECT_EQ(hex(header).substr(32 * 3), hex(multiplex).substr(32 * 3));
    if (c.rate == 192000) {
      EXPECT_EQ(hex(header), hex(multiplex));
    }
  }
}

TEST(WavHeader, LittleEndianWriters) {
  WavHeader bytes{};
  HeaderCursor cursor{bytes};
  write_le16(cursor, 0x1234);
  write_le32(cursor, 0xA1B2C3D4);
  write_byte(cursor, 0x7F);
  EXPECT_EQ(cursor.position, 7u);
  EXPECT_EQ(hex(bytes).substr(0, 20), "34 12 d4 c3 b2 a1 7f");
}

}  // namespace
}  // namespace mpx
