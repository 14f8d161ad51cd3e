// Reading the Settings the played files were made with, from a Settings file or a set.json
// manifest, and the Settings line printed for the next run.
#include "reading/played_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>

#include "check_error.h"
#include "reading/played_set.h"
#include "test_support.h"

namespace mpxcheck {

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

// A Settings line is given only where mpxtone reads it back as it stands; otherwise the reason.
TEST_F(PlayedSettingsTest, NoSettingsLineThatMpxtoneWouldNotRead) {
  struct Row {
    const char* name;
    std::string folder;
    int tone_seconds;
    std::optional<std::string> problem;
  };
  const Row rows[] = {
      // An ordinary folder: the line reads back.
      {"plain_folder", "sets/today", 10, std::nullopt},
      // A set written into a folder with a blank: the first field would end at the blank.
      {"folder_with_a_blank", "sets/my proof", 10,
       "the output folder 'sets/my proof' is not one word, and a Settings file ends its first "
       "field at a blank"},
      // A manifest edited by hand, its durations beyond what a WAV file holds (2 + 3998 + 3 s).
      {"durations_beyond_a_wav", "sets/today", 3998,
       "Settings durations add up to 4003 seconds: a WAV file holds at most 3728 seconds of this "
       "format (32-bit RIFF sizes)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlayedSettings played;
    played.values.output_directory = row.folder;
    played.values.lead_in_seconds = 2;
    played.values.tone_seconds = row.tone_seconds;
    played.values.lead_out_seconds = 3;
    EXPECT_EQ(settings_line_problem(played, {0.1, 0.9}), row.problem);
  }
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
       "Settings field subcarrier_amplitude_correction is missing: the file ends after 5 of its 6 "
       "fields"},
      {"word_for_phase", "tracks 2 30 2 zero 1.0\n",
       "Settings field subcarrier_phase_correction is 'zero', which is not a number"},
      {"number_and_text", "tracks 2 30 2 0.0 1.0x\n",
       "Settings field subcarrier_amplitude_correction is '1.0x', which is not a number"},
      {"infinite", "tracks 2 30 2 inf 1.0\n",
       "Settings field subcarrier_phase_correction is inf, which is not a finite number"},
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

// The separation a correction predicts is worked out from its corrections as the printed line
// gives them to mpxtone: the same values mpxtone's reader takes from the line.
TEST_F(PlayedSettingsTest, CorrectionAsPrintedIsWhatTheLineGives) {
  struct Row {
    const char* name;
    double value;
  };
  const Row rows[] = {
      // Rounded at the sixth decimal, up and down.
      {"phase", -2.0001514999},
      {"amplitude", 0.98814229},
      // Below half a millionth: 0, not -0.
      {"near_zero", -4e-7},
      // Large, in full.
      {"large", 123456789.1234567},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlayedSettings played;
    const mpx::SettingsReading line =
        mpx::read_settings_text(settings_line(played, {row.value, row.value}));
    ASSERT_FALSE(line.problem.has_value()) << *line.problem;
    EXPECT_EQ(mpx::correction_as_printed(row.value), line.values.subcarrier_phase_correction);
    EXPECT_EQ(mpx::correction_as_printed(row.value), line.values.subcarrier_amplitude_correction);
    EXPECT_LE(std::abs(mpx::correction_as_printed(row.value) - row.value), 5e-7 * (1 + 1e-9));
  }
}

TEST_F(PlayedSettingsTest, ReadsTheManifest) {
  const auto same =
      write("same.json", "{\"files\": [\n  " + manifest_entry("a.wav", 0.02, 0.97) + ",\n  " +
                             manifest_entry("b.wav", 0.02, 0.97) + "\n]}\n");
  const PlayedSettings played = read_manifest(same, "recording.wav");
  // Not listed: the corrections are taken, with a word that the file is not in the manifest.
  EXPECT_EQ(played.warning, same.string() +
                                ": does not list 'recording.wav'; the corrections all its files "
                                "were made with are taken as the played ones");
  EXPECT_EQ(read_manifest(same, "b.wav").warning, "");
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
      // Seconds a Settings file cannot hold: a fraction, or 300 digits in the Settings line.
      {"huge_seconds",
       "{\"files\": [{\"file\": \"a.wav\", \"output_directory\": \"t\", \"lead_in_seconds\": "
       "1e300, "
       "\"tone_seconds\": 1, \"lead_out_seconds\": 1, \"subcarrier_phase_correction\": 0, "
       "\"subcarrier_amplitude_correction\": 1}]}",
       "\"lead_in_seconds\" is not a whole number of seconds from 0 to 2147483647"},
      {"fraction_of_a_second",
       "{\"files\": [{\"file\": \"a.wav\", \"output_directory\": \"t\", \"lead_in_seconds\": 1, "
       "\"tone_seconds\": 0.5, \"lead_out_seconds\": 1, \"subcarrier_phase_correction\": 0, "
       "\"subcarrier_amplitude_correction\": 1}]}",
       "\"tone_seconds\" is not a whole number of seconds"},
      // Two values for one key: which was played cannot be told.
      {"duplicate_key", "{\"files\": [{\"file\": \"a.wav\", \"file\": \"b.wav\"}]}",
       "bad JSON at byte 29: duplicate key \"file\""},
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

// What is not a small regular file is refused at once, as a Settings file and as a manifest: a
// FIFO would wait for a writer for ever and /dev/zero never ends.
struct NotAFileCase {
  std::string name;
  // Makes the file in `folder` and returns its path.
  std::function<std::filesystem::path(const std::filesystem::path& folder)> make;
  std::string settings_reason;  // after the path and ": "
  std::string manifest_reason;
};

void PrintTo(const NotAFileCase& c, std::ostream* out) { *out << c.name; }

std::filesystem::path file_of(const std::filesystem::path& path, std::size_t bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, ' ');
  return path;
}

const std::vector<NotAFileCase> not_a_file_cases = {
    {"folder",
     [](const std::filesystem::path& folder) {
       std::filesystem::create_directory(folder / "dir");
       return folder / "dir";
     },
     "cannot read: it is a folder", "cannot read: it is a folder"},
    // A FIFO no one writes to: opening it would wait for ever.
    {"fifo",
     [](const std::filesystem::path& folder) {
       mkfifo((folder / "fifo").c_str(), 0600);
       return folder / "fifo";
     },
     "cannot read: it is a FIFO", "cannot read: it is a FIFO"},
    // A device that never ends.
    {"endless_device",
     [](const std::filesystem::path&) { return std::filesystem::path("/dev/zero"); },
     "cannot read: it is a device", "cannot read: it is a device"},
    // One byte above each limit: 64 KiB for a Settings file, 1 MiB for a manifest.
    {"settings_limit_and_a_byte",
     [](const std::filesystem::path& folder) { return file_of(folder / "big", 64 * 1024 + 1); },
     "larger than 64 KiB; not a file mpxcheck reads the played Settings from",
     "bad JSON at byte 65537: expected a value"},
    {"manifest_limit_and_a_byte",
     [](const std::filesystem::path& folder) { return file_of(folder / "huge", 1024 * 1024 + 1); },
     "larger than 64 KiB; not a file mpxcheck reads the played Settings from",
     "larger than 1024 KiB; not a file mpxcheck reads the played Settings from"},
};

class NotAFileTest : public ::testing::TestWithParam<NotAFileCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(NotAFileTest, RefusedAtOnce) {
  const NotAFileCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const std::filesystem::path path = c.make(scratch.path());
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << "not made";
  try {
    read_settings_file(path);
    ADD_FAILURE() << "accepted as Settings";
  } catch (const CheckError& error) {
    EXPECT_EQ(std::string(error.what()), path.string() + ": " + c.settings_reason);
  }
  try {
    read_manifest(path, "a.wav");
    ADD_FAILURE() << "accepted as a manifest";
  } catch (const CheckError& error) {
    EXPECT_EQ(std::string(error.what()), path.string() + ": " + c.manifest_reason);
  }
  // The same manifest read for what was played (modes, lengths, write time), which happens
  // before the recordings are read.
  try {
    read_played_set(path);
    ADD_FAILURE() << "accepted as the played set";
  } catch (const CheckError& error) {
    EXPECT_EQ(std::string(error.what()), path.string() + ": " + c.manifest_reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, NotAFileTest, ::testing::ValuesIn(not_a_file_cases),
                         [](const auto& info) { return info.param.name; });

// The set.json beside a recording, read when neither --settings nor --manifest is given: one
// that cannot be used ends the run with its reason, and one that does not list the recording is
// held against the recording's tones.
struct BesideCase {
  std::string name;
  std::function<void(const std::filesystem::path& manifest)> make;
  int exit_status = 2;
  std::string err;  // {m} is the manifest's path
};

void PrintTo(const BesideCase& c, std::ostream* out) { *out << c.name; }

const std::string beside_hint =
    " (the manifest beside the recording; name the played Settings with --settings or "
    "--manifest)";

const std::vector<BesideCase> beside_cases = {
    // A folder of that name.
    {"folder", [](const std::filesystem::path& m) { std::filesystem::create_directory(m); }, 2,
     "mpxcheck: error: {m}: cannot read: it is a folder" + beside_hint + "\n"},
    // A FIFO: the run must not wait for a writer.
    {"fifo", [](const std::filesystem::path& m) { mkfifo(m.c_str(), 0600); }, 2,
     "mpxcheck: error: {m}: cannot read: it is a FIFO" + beside_hint + "\n"},
    // A link to nowhere.
    {"dangling_link",
     [](const std::filesystem::path& m) { std::filesystem::create_symlink("absent.json", m); }, 2,
     "mpxcheck: error: {m}: cannot open: No such file or directory" + beside_hint + "\n"},
    // Not JSON.
    {"not_json", [](const std::filesystem::path& m) { std::ofstream(m) << "files: a.wav\n"; }, 2,
     "mpxcheck: error: {m}: bad JSON at byte 0: expected a value" + beside_hint + "\n"},
    // A manifest that does not name the recording (a recording of a set never is one of its
    // files): its files are held against the recording's tones, and the report says where they
    // do not match, so no warning on standard error is needed.
    {"recording_not_listed",
     [](const std::filesystem::path& m) {
       std::ofstream(m) << "{\"files\": [" + manifest_entry("other.wav", 0.0, 1.0) + "]}";
     },
     0, ""},
};

class BesideTest : public ::testing::TestWithParam<BesideCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(BesideTest, UnusableManifestIsReported) {
  const BesideCase& c = GetParam();
  SCOPED_TRACE(c.name);
  if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
  const auto recording = scratch / "recording.wav";
  ASSERT_TRUE(make_test_file(recording, {}, scratch));
  const auto manifest = scratch / "set.json";
  c.make(manifest);
  const RunResult run = run_mpxcheck({recording.string()}, scratch);
  EXPECT_EQ(run.exit_status, c.exit_status);
  std::string err = c.err;
  if (const std::size_t at = err.find("{m}"); at != std::string::npos) {
    err.replace(at, 3, manifest.string());
  }
  EXPECT_EQ(run.err, err);
  if (c.exit_status == 2) {
    EXPECT_EQ(run.out, "");
  } else {
    // Its one file is not the recording's: the report says so.
    EXPECT_NE(run.out.find("warning: the played files do not match the recording: "),
              std::string::npos)
        << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Manifests, BesideTest, ::testing::ValuesIn(beside_cases),
                         [](const auto& info) { return info.param.name; });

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

// The audio set's entries (set proof-audio): a level in dBFS beside the percent, and a silence
// file with no frequency, which is read as the file without a tone (the coder's pilot alone). A
// tone without a frequency is still refused.
TEST(PlayedSet, ReadsTheAudioSetsEntries) {
  ScratchDir scratch;
  const auto path = scratch / "set.json";
  struct Row {
    const char* what;
    const char* entry;  // the keys between "file" and the lengths
    bool read;
    std::optional<double> frequency_hz;
    std::optional<double> level_dbfs;
    bool pilot_only;
  };
  const Row rows[] = {
      // A Left tone at -18 dBFS.
      {"left tone",
       R"("mode": "L", "level_percent": 12.589254117941673, "level_dbfs": -18, )"
       R"("frequency_hz": 1000, "sample_rate_hz": 48000)",
       true, 1000.0, -18.0, false},
      // The silence file: no level in dBFS, no frequency.
      {"silence",
       R"("mode": "M", "level_percent": 0, "level_dbfs": null, "frequency_hz": null, )"
       R"("sample_rate_hz": 48000)",
       true, std::nullopt, std::nullopt, true},
      // A tone with no frequency cannot be held against the recording.
      {"tone without a frequency",
       R"("mode": "L", "level_percent": 12.5, "level_dbfs": -18, "frequency_hz": null)", false,
       std::nullopt, std::nullopt, false},
      // A multiplex file has no level in dBFS.
      {"multiplex tone", R"("mode": "R", "level_percent": 90, "frequency_hz": 400)", true, 400.0,
       std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::ofstream(path) << R"({"set": "proof-audio", "files": [{"file": "a.wav", )" << row.entry
                        << R"(, "lead_in_seconds": 1, "tone_seconds": 2, "lead_out_seconds": 0}]})";
    try {
      const PlayedSet set = read_played_set(path);
      ASSERT_TRUE(row.read) << "read";
      ASSERT_EQ(set.files.size(), 1u);
      EXPECT_EQ(set.name, "proof-audio");
      EXPECT_EQ(set.files[0].frequency_hz, row.frequency_hz);
      EXPECT_EQ(set.files[0].level_dbfs, row.level_dbfs);
      EXPECT_EQ(set.files[0].pilot_only, row.pilot_only);
    } catch (const CheckError& error) {
      EXPECT_FALSE(row.read) << error.what();
      EXPECT_NE(std::string(error.what()).find("\"frequency_hz\" missing or not a frequency"),
                std::string::npos)
          << error.what();
    }
  }
}

}  // namespace mpxcheck
