// The manifest's digest and text: SHA-256 against the published examples and the tests' oracle
// in pieces of every size, and the JSON and playlist text for entries of every kind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "set/audio_set.h"
#include "set/manifest.h"
#include "set/signal_writer.h"
#include "support/sha256.h"

namespace mpx {
namespace {

// Feeds the bytes to Sha256 in consecutive update calls of at most piece bytes, the last one
// shorter: 10 bytes in pieces of 4 go in as 4, 4 and 2. Empty input makes no update call at all
// before finish_hex.
std::string digest_in_pieces(const std::string& bytes, std::size_t piece) {
  Sha256 hash;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    hash.update(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, size);
  }
  return hash.finish_hex();
}

TEST(SetManifest, Sha256KnownAnswersAndPieces) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* digest;  // FIPS 180-4's examples (NIST CSRC, SHA-256 example values)
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"one block", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the padding needs a second block.
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Pieces of one byte make every block boundary fall inside the update calls.
    EXPECT_EQ(digest_in_pieces(c.bytes, 1), c.digest);
    // One update with the whole input; the max keeps the piece size at least 1 for the empty case.
    EXPECT_EQ(digest_in_pieces(c.bytes, std::max<std::size_t>(c.bytes.size(), 1)), c.digest);
  }
  // A fixed seed gives the same random bytes on every run, so a failing length and piece size can
  // be reproduced.
  std::mt19937 random(7);
  // Lengths around the 64-byte block and its padding limit (55, 56 bytes), and long inputs
  // cut into pieces that do and do not line up with the blocks.
  for (const std::size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 100003u}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // testing::sha256_hex gives the expected digest for the random inputs, which have no published
    // values.
    const std::string expected = testing::sha256_hex(bytes);
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}, length}) {
      SCOPED_TRACE(::testing::Message() << "length " << length << ", pieces of " << piece);
      EXPECT_EQ(digest_in_pieces(bytes, piece), expected);
    }
  }
}

TEST(SetManifest, JsonAndPlaylist) {
  GeneratorSettings base;
  // The folder name holds a backslash and double quotes, so the JSON must escape both: the value
  // appears as "D:\\tests \"today\"".
  base.output_directory = "D:\\tests \"today\"";
  base.lead_in_seconds = 2;
  base.tone_seconds = 30;
  base.lead_out_seconds = 1;
  base.subcarrier_phase_correction = -0.1;
  base.subcarrier_amplitude_correction = 1;
  // The digests are 64 repeated letters, and manifest_json writes them exactly as given.
  const std::vector<ManifestEntry> entries = {
      {settings_for(base, {'L', 12.5, 15000}), std::string(64, 'a'), "2026-03-01T09:15:00Z"},
      {settings_for(base, {'C', 0, 0}), std::string(64, 'b'), "2026-03-01T09:15:02Z"},
  };
  // The left tone keeps 12.5 as a number in JSON while its file name shows 012; the calibration
  // entry writes null for level and frequency.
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
  // The EXTINF duration is lead-in plus tone plus lead-out, 2 + 30 + 1 = 33 seconds; the
  // calibration title carries no level or frequency.
  EXPECT_EQ(playlist_m3u(entries),
            "#EXTM3U\n"
            "#EXTINF:33,Left 12.5 % 15000 Hz\n"
            "MPX_L15k000Hz012dBd24bit.wav\n"
            "#EXTINF:33,calibration\n"
            "MPXcalibration.wav\n");
  EXPECT_EQ(json_string("tab\there\x01"), "\"tab\\u0009here\\u0001\"");
  // Well-formed UTF-8 is copied unchanged.
  EXPECT_EQ(json_string("Prüfsignale"), "\"Prüfsignale\"");
  // Bytes that are not UTF-8 become U+FFFD, one per maximal subpart (Unicode chapter 3, as
  // mpxcheck's report writes names); well-formed sequences of every length stay.
  struct Case {
    const char* what;
    std::string text;
    std::string json;
  };
  // The UTF-8 encoding of U+FFFD, the replacement character.
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"Latin-1 folder name",
       "Pr\xFC"
       "fung",
       "\"Pr" + fffd + "fung\""},
      {"lone continuation byte",
       "a\x80"
       "b",
       "\"a" + fffd + "b\""},
      // The start of a three-byte sequence is one subpart, one replacement.
      {"sequence cut short at the end", "a\xE2\x82", "\"a" + fffd + "\""},
      {"overlong slash", "\xC0\xAF", "\"" + fffd + fffd + "\""},
      {"surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\""},
  };
  // C0 can never start a sequence, so each of its two bytes is a subpart; after ED only 80 to 9F
  // may follow, so ED A0 80 gives three; after F4 only 80 to 8F may follow, so F4 90 80 80 gives
  // four.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(json_string(c.text), c.json);
  }
}

// A set's level after its name; the audio set's files with their level in dBFS and their rate,
// no subcarrier corrections, and silence without level or frequency.
TEST(SetManifest, SetLevelAndAudioFiles) {
  GeneratorSettings base;
  base.output_directory = "out";
  base.lead_in_seconds = 1;
  base.tone_seconds = 2;
  base.lead_out_seconds = 0;
  const std::vector<ManifestEntry> tones = {
      {settings_for(base, {'R', 25, 1000}), std::string(64, 'c'), "2026-03-01T09:15:00Z"}};
  // With a ManifestSet the set name and level come before "files"; only the first 60 characters
  // are compared, since the entries are checked in the previous test.
  EXPECT_EQ(manifest_json(tones, ManifestSet{"separation", 25.0, false}).substr(0, 60),
            "{\"set\": \"separation\", \"level_percent\": 25, \"files\": [\n  {\"fi");
  // Without --level, as before.
  EXPECT_EQ(manifest_json(tones, ManifestSet{"separation", std::nullopt}).substr(0, 36),
            "{\"set\": \"separation\", \"files\": [\n  {");

  // audio_settings_for takes the sample rate, and the entry carries it again as its fourth field
  // for the manifest.
  const std::vector<ManifestEntry> audio = {
      {audio_settings_for(base, {'L', 25, 15000}, 44100), std::string(64, 'a'),
       "2026-03-01T09:15:00Z", 44100},
      {audio_settings_for(base, {'M', 0, 0}, 44100), std::string(64, 'b'), "2026-03-01T09:15:01Z",
       44100},
  };
  // 25 % of full modulation is 20·log10(0.25) ≈ −12.0412 dBFS, written in full in level_dbfs and
  // rounded to -12.0 in the file name; silence gets level_percent 0 but null dBFS and frequency,
  // and audio entries carry no subcarrier corrections.
  EXPECT_EQ(
      manifest_json(audio, ManifestSet{"proof-audio", 25.0, true}),
      "{\"set\": \"proof-audio\", \"level_percent\": 25, \"level_reference\": \"level_dbfs: the "
      "sine's peak in dBFS of the audio file (0 dBFS: a peak of 8388352 in 24 bits); "
      "level_percent: the same in percent of full modulation on a coder aligned so that 0 dBFS "
      "gives 100 %\", \"files\": [\n"
      "  {\"file\": \"AUD_L15k000Hz-12.0dBFS_44.1kHz24bit.wav\", \"mode\": \"L\", "
      "\"level_percent\": 25, \"level_dbfs\": -12.041199826559248, \"frequency_hz\": 15000, "
      "\"sample_rate_hz\": 44100, \"output_directory\": \"out\", \"lead_in_seconds\": 1, "
      "\"tone_seconds\": 2, \"lead_out_seconds\": 0, \"sha256\": \"" +
          std::string(64, 'a') +
          "\", \"written_utc\": \"2026-03-01T09:15:00Z\"},\n"
          "  {\"file\": \"AUD_silence_44.1kHz24bit.wav\", \"mode\": \"M\", \"level_percent\": 0, "
          "\"level_dbfs\": null, \"frequency_hz\": null, \"sample_rate_hz\": 44100, "
          "\"output_directory\": \"out\", \"lead_in_seconds\": 1, \"tone_seconds\": 2, "
          "\"lead_out_seconds\": 0, \"sha256\": \"" +
          std::string(64, 'b') +
          "\", \"written_utc\": \"2026-03-01T09:15:01Z\"}\n"
          "]}\n");
  // Duration 1 + 2 + 0 = 3 seconds; the title shows the level in dBFS rather than percent.
  EXPECT_EQ(playlist_m3u(audio),
            "#EXTM3U\n"
            "#EXTINF:3,Left -12.0 dBFS 15000 Hz\n"
            "AUD_L15k000Hz-12.0dBFS_44.1kHz24bit.wav\n"
            "#EXTINF:3,silence\n"
            "AUD_silence_44.1kHz24bit.wav\n");
}

}  // namespace
}  // namespace mpx
