// mpxset's audio set: the list, the file names at each rate and level, and one second of samples
// at the points where a sine's value is known exactly (the end-to-end test compares whole files
// with the tests' numpy model).
#include "set/audio_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mpx {
namespace {

// Sample `channel` of frame `n` of a block, sign-extended from 24 bits.
std::int32_t sample_at(const std::vector<std::uint8_t>& block, std::size_t n, int channel) {
  const std::uint8_t* at = block.data() + n * 6 + channel * 3;
  const std::int32_t value = at[0] | (at[1] << 8) | (at[2] << 16);
  return value & 0x800000 ? value - 0x1000000 : value;
}

GeneratorSettings small_base() {
  GeneratorSettings base;
  base.output_directory = "out";
  base.lead_in_seconds = 1;
  base.tone_seconds = 2;
  base.lead_out_seconds = 1;
  return base;
}

TEST(AudioSet, ListNamesAndSizes) {
  const std::vector<SetEntry> set = proof_audio_set(percent_from_dbfs(default_audio_level_dbfs));
  ASSERT_EQ(set.size(), 17u);
  EXPECT_EQ(set.back().level_percent, 0.0);  // the silence, last
  struct Case {
    const char* what;
    SetEntry entry;
    std::uint32_t rate;
    std::string leaf;
  };
  const Case cases[] = {
      // -18 dBFS is 12.589 % of full scale.
      {"the default level",
       {'L', percent_from_dbfs(-18.0), 50},
       48000,
       "AUD_L050Hz-18.0dBFS_48kHz24bit"},
      // 20 log10(0.25) = -12.04 dBFS; the multiplex names' kilohertz tag.
      {"25 %, 15 kHz", {'R', 25, 15000}, 44100, "AUD_R15k000Hz-12.0dBFS_44.1kHz24bit"},
      {"full scale", {'A', 100, 1000}, 192000, "AUD_A1000Hz+0.0dBFS_192kHz24bit"},
      {"silence", {'M', 0, 0}, 96000, "AUD_silence_96kHz24bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GeneratorSettings settings = audio_settings_for(small_base(), c.entry, c.rate);
    EXPECT_EQ(settings.leaf_name, c.leaf);
    EXPECT_EQ(settings.full_path, "out/" + c.leaf + ".wav");
    // Four seconds of 6-byte frames.
    EXPECT_EQ(settings.payload_bytes, 4u * c.rate * 6);
  }
  EXPECT_NEAR(dbfs_from_percent(percent_from_dbfs(-18.0)), -18.0, 1e-12);
}

TEST(AudioSet, SamplesWhereTheSineIsKnown) {
  struct Case {
    const char* what;
    SetEntry entry;
    std::uint32_t rate;
    std::int32_t left_peak;  // a quarter cycle in; 0 where the channel has no tone
    std::int32_t right_peak;
    bool clips = false;
  };
  const Case cases[] = {
      // 8388352 / 2: the right channel stays digital zero.
      {"Left at 50 %", {'L', 50, 1000}, 48000, 4194176, 0},
      {"Right at 50 %", {'R', 50, 1000}, 48000, 0, 4194176},
      // 441 Hz: a quarter cycle is 25 frames at 44.1 kHz.
      {"L = R at 25 %", {'M', 25, 441}, 44100, 2097088, 2097088},
      {"L = -R at 25 %", {'A', 25, 1000}, 96000, 2097088, -2097088},
      // Above full scale the peaks are held at it.
      {"Left at 150 %", {'L', 150, 1000}, 192000, 8388352, 0, true},
      {"silence", {'M', 0, 0}, 48000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GeneratorSettings settings = audio_settings_for(small_base(), c.entry, c.rate);
    const std::vector<std::uint8_t> block = audio_block(settings, c.rate);
    ASSERT_EQ(block.size(), std::size_t{c.rate} * 6);
    const auto hz = static_cast<std::size_t>(c.entry.frequency_hz);
    const std::size_t quarter = hz > 0 ? c.rate / (4 * hz) : 1;  // frames in a quarter cycle
    EXPECT_EQ(sample_at(block, quarter, 0), c.left_peak);
    EXPECT_EQ(sample_at(block, quarter, 1), c.right_peak);
    EXPECT_EQ(sample_at(block, 3 * quarter, 0), -c.left_peak);
    EXPECT_EQ(sample_at(block, 3 * quarter, 1), -c.right_peak);
    // The sine starts at zero, and one second holds whole cycles: the last frame leads into the
    // first of the next second.
    EXPECT_EQ(sample_at(block, 0, 0), 0);
    EXPECT_EQ(sample_at(block, 0, 1), 0);
    if (c.left_peak != 0) {
      EXPECT_EQ(sample_at(block, c.rate - 1, 0), -sample_at(block, 1, 0));
    }
    std::int32_t largest = 0;
    for (std::size_t n = 0; n < c.rate; ++n) {
      largest =
          std::max({largest, std::abs(sample_at(block, n, 0)), std::abs(sample_at(block, n, 1))});
    }
    EXPECT_EQ(largest, std::max(std::abs(c.left_peak), std::abs(c.right_peak)));
    const auto warning = audio_clipping_warning(settings);
    EXPECT_EQ(warning.has_value(), c.clips);
    if (warning) {
      EXPECT_EQ(*warning,
                "out/AUD_L1000Hz+3.5dBFS_192kHz24bit.wav: the audio clips: its sine peaks at "
                "+3.5 dBFS (level 150 %), above full scale; the samples beyond it are held at "
                "full scale");
    }
  }
}

}  // namespace
}  // namespace mpx
