// Reading the Settings the played files were made with, from a Settings file or a set.json
// manifest, and the Settings line printed for the next run.
#include "reading/played_settings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "check_error.h"
#include "reading/played_set.h"
#include "test_support.h"

namespace {

// One manifest line as a set run writes it.
std::string manifest_entry(const std::string& file, double phase, double amplitude) {
  return "{\"file\": \"" + file +
         "\", \"mode\": \"L\", \"level_percent\": 90, \"frequency_hz\": 1000, "
         "\"output_directory\": \"sets/today\", \"lead_in_seconds\": 2, \"tone_seconds\": 10, "
         "\"lead_out_seconds\": 3, \"subcarrier_phase_correction\": " +
         std::to_string(phase) +
         ", \"subcarrier_amplitude_correction\": " + std::to_string(amplitude) +
         ", \"sha256\": \"00\"}";
}

class PlayedSettingsTest : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = scratch / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ScratchDir scratch;
};

TEST_F(PlayedSettingsTest, ReadsTheSettingsFile) {
  struct Row {
    const char* name;
    std::string text;
    std::string line;  // printed with the corrections 0.1 and 0.9
  };
  const std::vector<Row> rows = {
      // The sample Settings, one field a line.
      {"sample", "tracks\n2\n30\n2\n0.0\n1.0\n", "tracks 2 30 2 0.100000 0.900000"},
      // Blanks and tabs between the fields, text after the sixth ignored as mpxtone does.
      {"one_line", "out\t1 5  1 -0.25 1.5 notes\n", "out 1 5 1 0.100000 0.900000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlayedSettings played = read_settings_file(write("Settings", row.text));
    EXPECT_EQ(settings_line(played, {0.1, 0.9}), row.line);
  }
  const PlayedSettings played = read_settings_file(write("Settings", "o 1 5 1 -0.25 1.5\n"));
  EXPECT_EQ(played.trim.phase_correction_rad, -0.25);
  EXPECT_EQ(played.trim.amplitude_correction, 1.5);
}

TEST_F(PlayedSettingsTest, RefusesUnusableSettings) {
  struct Row {
    const char* name;
    std::string text;
    std::string reason;
  };
  const std::vector<Row> rows = {
      // mpxtone would run on with 0 from here; a correction must not build on a guess.
      {"missing_amplitude", "tracks 2 30 2 0.0\n",
       "field 6 (subcarrier amplitude correction) "
       "is missing"},
      {"word_for_phase", "tracks 2 30 2 zero 1.0\n",
       "field 5 (subcarrier phase correction) 'zero' is not a finite number"},
      {"number_and_text", "tracks 2 30 2 0.0 1.0x\n",
       "field 6 (subcarrier amplitude correction) '1.0x' is not a finite number"},
      {"infinite", "tracks 2 30 2 inf 1.0\n",
       "field 5 (subcarrier phase correction) 'inf' is not a finite number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = write("Settings", row.text);
    try {
      read_settings_file(path);
      ADD_FAILURE() << "accepted";
    } catch (const CheckError& error) {
      EXPECT_EQ(std::string(error.what()), path.string() + ": " + row.reason);
    }
  }
  const auto missing = scratch / "no_such_Settings";
  try {
    read_settings_file(missing);
    ADD_FAILURE() << "accepted a missing file";
  } catch (const CheckError& error) {
    EXPECT_EQ(std::string(error.what()),
              missing.string() + ": cannot open: No such file or directory");
  }
}

TEST_F(PlayedSettingsTest, ReadsTheManifest) {
  const auto same =
      write("same.json", "{\"files\": [\n  " + manifest_entry("a.wav", 0.02, 0.97) + ",\n  " +
                             manifest_entry("b.wav", 0.02, 0.97) + "\n]}\n");
  const PlayedSettings played = read_manifest(same, "recording.wav");
  EXPECT_EQ(played.trim.phase_correction_rad, 0.02);
  EXPECT_EQ(played.trim.amplitude_correction, 0.97);
  EXPECT_EQ(settings_line(played, {-0.5, 1.25}), "sets/today 2 10 3 -0.500000 1.250000");

  // Files made with different corrections: the one named like the recording decides.
  const auto mixed = write("mixed.json", "{\"files\": [" + manifest_entry("a.wav", 0.02, 0.97) +
                                             ", " + manifest_entry("b.wav", -0.1, 1.1) + "]}");
  EXPECT_EQ(read_manifest(mixed, "b.wav").trim.phase_correction_rad, -0.1);
  try {
    read_manifest(mixed, "recording.wav");
    ADD_FAILURE() << "picked one of two different corrections";
  } catch (const CheckError& error) {
    EXPECT_NE(std::string(error.what()).find("different corrections"), std::string::npos);
  }
}

TEST_F(PlayedSettingsTest, RefusesUnusableManifests) {
  struct Row {
    const char* name;
    std::string text;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"not_json", "files: a.wav", "bad JSON at byte 0"},
      {"no_files", "{\"tracks\": []}", "no \"files\" list"},
      {"empty_list", "{\"files\": []}", "no \"files\" list"},
      {"correction_as_text",
       "{\"files\": [{\"file\": \"a.wav\", \"output_directory\": \"t\", \"lead_in_seconds\": 1, "
       "\"tone_seconds\": 1, \"lead_out_seconds\": 1, \"subcarrier_phase_correction\": \"0\", "
       "\"subcarrier_amplitude_correction\": 1}]}",
       "\"subcarrier_phase_correction\" missing or not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = write("set.json", row.text);
    try {
      read_manifest(path, "a.wav");
      ADD_FAILURE() << "accepted";
    } catch (const CheckError& error) {
      EXPECT_NE(std::string(error.what()).find(path.string() + ": " + row.reason),
                std::string::npos)
          << error.what();
    }
  }
}

}  // namespace

// What was played, from the names mpxtone gives its files and from set.json.
TEST(PlayedSet, FileNamesOfMpxtone) {
  struct Row {
    const char* name;
    std::string leaf;
    char mode;  // 0: not one of mpxtone's names
    double frequency_hz;
  };
  const std::vector<Row> rows = {
      {"left_1khz", "MPX_L1000Hz090dBd24bit.wav", 'L', 1000},
      {"right_5khz_leading_zero", "MPX_R05k000Hz090dBd24bit.wav", 'R', 5000},
      {"both_15khz_low_level", "MPX_M15k000Hz012dBd24bit.wav", 'M', 15000},
      {"antiphase_60hz", "MPX_A060Hz050dBd24bit.wav", 'A', 60},
      {"above_1khz_with_hertz", "MPX_L01k250Hz090dBd24bit.wav", 'L', 1250},
      {"no_extension", "MPX_L1000Hz090dBd24bit", 'L', 1000},
      // Not a tone file, or renamed: nothing is known.
      {"calibration", "MPXcalibration.wav", 0, 0},
      {"recording", "recording.wav", 0, 0},
      {"unknown_mode", "MPX_X1000Hz090dBd24bit.wav", 0, 0},
      {"prefix_added", "take2_MPX_L1000Hz090dBd24bit.wav", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<PlayedFile> played = played_file_from_name(row.leaf);
    ASSERT_EQ(played.has_value(), row.mode != 0);
    if (!played) continue;
    EXPECT_EQ(played->mode, row.mode);
    EXPECT_EQ(played->frequency_hz, row.frequency_hz);
  }
}

TEST(PlayedSet, WriteTimes) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::int64_t> unix_s;
  };
  const std::vector<Row> rows = {
      {"epoch", "1970-01-01T00:00:00Z", 0},
      // date -u -d 2026-12-12T21:19:06Z +%s
      {"recent", "2026-12-12T21:19:06Z", 1797110346},
      // A leap day and the turn of a century that is a leap year.
      {"leap_day", "2000-02-29T12:00:00Z", 951825600},
      {"no_zone", "2026-12-12T21:19:06", std::nullopt},
      {"month_13", "2026-13-01T00:00:00Z", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(unix_seconds_from_utc_text(row.text), row.unix_s);
    if (row.unix_s) {
      EXPECT_EQ(utc_text(*row.unix_s), row.text);
    }
  }
}

TEST(PlayedSet, ReadsTheManifestsFiles) {
  ScratchDir scratch;
  const auto path = scratch / "set.json";
  std::ofstream(path)
      << "{\"files\": [\n"
         "  {\"file\": \"MPXcalibration.wav\", \"mode\": \"C\", \"frequency_hz\": "
         "null, \"lead_in_seconds\": 2, \"tone_seconds\": 30, "
         "\"lead_out_seconds\": 2, \"written_utc\": \"2026-03-01T09:15:00Z\"},\n"
         "  {\"file\": \"MPX_R05k000Hz090dBd24bit.wav\", \"mode\": \"R\", "
         "\"frequency_hz\": 5000.5, \"lead_in_seconds\": 0, \"tone_seconds\": 10, "
         "\"lead_out_seconds\": 1, \"written_utc\": \"2026-03-01T09:15:02Z\"}\n]}\n";
  const PlayedSet set = read_played_set(path);
  ASSERT_EQ(set.files.size(), 2u);
  EXPECT_EQ(set.files[0].mode, 'C');
  EXPECT_FALSE(set.files[0].frequency_hz.has_value());
  EXPECT_EQ(set.files[1].mode, 'R');
  EXPECT_EQ(set.files[1].frequency_hz, 5000.5);
  EXPECT_EQ(set.files[1].tone_s, 10);
  EXPECT_EQ(set.files[1].lead_out_s, 1);
  // The set is as new as its newest file.
  EXPECT_EQ(set.written_unix_s, unix_seconds_from_utc_text("2026-03-01T09:15:02Z"));

  // An older manifest without write times: its own modification time stands for them.
  std::ofstream(path) << "{\"files\": [" << manifest_entry("MPX_L1000Hz090dBd24bit.wav", 0, 1)
                      << "]}";
  const PlayedSet old = read_played_set(path);
  ASSERT_TRUE(old.written_unix_s.has_value());
  EXPECT_EQ(old.written_unix_s, modification_unix_s(path));
  EXPECT_NEAR(static_cast<double>(*old.written_unix_s), static_cast<double>(std::time(nullptr)),
              60.0);

  // A file without a mode cannot be held against the recording.
  std::ofstream(path) << "{\"files\": [{\"file\": \"a.wav\", \"frequency_hz\": 1000, "
                         "\"lead_in_seconds\": 0, \"tone_seconds\": 1, \"lead_out_seconds\": 0}]}";
  try {
    read_played_set(path);
    ADD_FAILURE() << "a file without a mode was read";
  } catch (const CheckError& error) {
    EXPECT_NE(std::string(error.what()).find("file 1 of the list: \"mode\" missing"),
              std::string::npos)
        << error.what();
  }
}
