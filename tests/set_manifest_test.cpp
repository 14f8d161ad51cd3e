// The manifest's digest and text: SHA-256 against the tests' own implementation, and the JSON
// and playlist text for entries of every kind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "set/manifest.h"
#include "set/sha256.h"
#include "set/signal_writer.h"
#include "support/sha256.h"

namespace mpx {
namespace {

std::string digest_in_pieces(const std::string& bytes, std::size_t piece, bool instructions) {
  Sha256 hash(instructions);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    hash.update(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, size);
  }
  return hash.finish_hex();
}

TEST(SetManifest, Sha256MatchesAnIndependentImplementation) {
  EXPECT_EQ(digest_in_pieces("", 1, true),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest_in_pieces("abc", 1, false),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::mt19937 random(7);
  // Lengths around the 64-byte block and its padding limit (55, 56 bytes), and long inputs
  // cut into pieces that do and do not line up with the blocks.
  for (const std::size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 100003u}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::string expected = testing::sha256_hex(bytes);
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}, length}) {
      for (const bool instructions : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "length " << length << ", pieces of " << piece
                                          << (instructions ? ", SHA instructions" : ", plain"));
        EXPECT_EQ(digest_in_pieces(bytes, piece, instructions), expected);
      }
    }
  }
}

TEST(SetManifest, JsonAndPlaylist) {
  GeneratorSettings base;
  base.output_directory = "D:\\tests \"today\"";
  base.lead_in_seconds = 2;
  base.tone_seconds = 30;
  base.lead_out_seconds = 1;
  base.subcarrier_phase_correction = -0.1;
  base.subcarrier_amplitude_correction = 1;
  const std::vector<ManifestEntry> entries = {
      {settings_for(base, {'L', 12.5, 15000}), std::string(64, 'a'), "2026-03-01T09:15:00Z"},
      {settings_for(base, {'C', 0, 0}), std::string(64, 'b'), "2026-03-01T09:15:02Z"},
  };
  EXPECT_EQ(manifest_json(entries),
            "{\"files\": [\n"
            "  {\"file\": \"MPX_L15k000Hz012dBd24bit.wav\", \"mode\": \"L\", \"level_percent\": "
            "12.5, \"frequency_hz\": 15000, \"output_directory\": \"D:\\\\tests \\\"today\\\"\", "
            "\"lead_in_seconds\": 2, \"tone_seconds\": 30, \"lead_out_seconds\": 1, "
            "\"subcarrier_phase_correction\": -0.1, \"subcarrier_amplitude_correction\": 1, "
            "\"sha256\": \"" +
                std::string(64, 'a') +
                "\", \"written_utc\": \"2026-03-01T09:15:00Z\"},\n"
                "  {\"file\": \"MPXcalibration.wav\", \"mode\": \"C\", \"level_percent\": null, "
                "\"frequency_hz\": null, \"output_directory\": \"D:\\\\tests \\\"today\\\"\", "
                "\"lead_in_seconds\": 2, \"tone_seconds\": 30, \"lead_out_seconds\": 1, "
                "\"subcarrier_phase_correction\": -0.1, \"subcarrier_amplitude_correction\": 1, "
                "\"sha256\": \"" +
                std::string(64, 'b') +
                "\", \"written_utc\": \"2026-03-01T09:15:02Z\"}\n"
                "]}\n");
  EXPECT_EQ(playlist_m3u(entries),
            "#EXTM3U\n"
            "#EXTINF:33,Left 12.5 % 15000 Hz\n"
            "MPX_L15k000Hz012dBd24bit.wav\n"
            "#EXTINF:33,calibration\n"
            "MPXcalibration.wav\n");
  EXPECT_EQ(json_string("tab\there\x01"), "\"tab\\u0009here\\u0001\"");
  EXPECT_EQ(json_string("Prüfsignale"), "\"Prüfsignale\"");
}

}  // namespace
}  // namespace mpx
