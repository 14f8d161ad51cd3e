// The formats the programs share, held between the real programs: a Settings text that mpxtone
// refuses, `mpxcheck --settings` refuses in the same words, and what mpxtone takes mpxcheck takes;
// the set.json that mpxset writes is read by mpxcheck entry by entry, as written.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/settings_text.h"
#include "reading/json_reader.h"
#include "reading/played_set.h"
#include "reading/played_settings.h"
#include "test_support.h"

namespace mpxcheck {

namespace {

std::string replaced(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), by);
    at += by.size();
  }
  return text;
}

TEST(SharedSettings, BothProgramsAcceptAndRefuseTheSameTexts) {
  if (mpxtone_exe.empty()) GTEST_SKIP() << "the mpxtone target is not part of this build";
  if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write the recording";
  ScratchDir scratch;
  if (!scratch.size_limited()) {
    GTEST_SKIP() << "cannot mount a size-limited tmpfs for mpxtone's multi-megabyte files";
  }
  struct Row {
    const char* name;
    std::string text;   // "{out}" stands for the output folder
    std::string words;  // why both refuse it; empty: both accept it
  };
  const std::vector<Row> rows = {
      // The sample Settings, one field a line, with short durations.
      {"sample", "{out}\n1\n1\n1\n0.0\n1.0\n", ""},
      // Signs before numbers, as the C library reads them.
      {"plus_signs", "{out} +1 +1 +0 +0.25 +1", ""},
      // A hexadecimal correction, as the C library reads it.
      {"hexadecimal_correction", "{out} 1 1 0 0x1p-1 0x1p0", ""},
      // A word where seconds belong.
      {"word_as_duration", "{out} 2 thirty 2 0 1",
       "Settings field tone_seconds is 'thirty', which is not a whole number of seconds"},
      // Seconds with a fraction.
      {"fraction_of_a_second", "{out} 1 1.5 1 0 1",
       "Settings field tone_seconds is '1.5', which is not a whole number of seconds"},
      {"negative_duration", "{out} -3 1 1 0 1",
       "Settings field lead_in_seconds is -3: a duration cannot be negative"},
      // More than the 32-bit RIFF sizes can hold.
      {"total_too_long", "{out} 2 3725 2 0 1",
       "Settings durations add up to 3729 seconds: a WAV file holds at most 3728 seconds of this "
       "format (32-bit RIFF sizes)"},
      {"infinite_correction", "{out} 1 1 1 inf 1",
       "Settings field subcarrier_phase_correction is inf, which is not a finite number"},
      // Digits too many for a double.
      {"correction_out_of_range", "{out} 1 1 1 0 1e999",
       "Settings field subcarrier_amplitude_correction is 1e999, which is out of range"},
      {"missing_field", "{out} 1 1 1 0",
       "Settings field subcarrier_amplitude_correction is missing: the file ends after 5 of its "
       "6 fields"},
      {"empty", "", "Settings field output_directory is missing: the file is empty or blank"},
  };
  const auto recording = scratch / "recording.wav";
  ASSERT_TRUE(make_test_file(recording, {}, scratch));
  const auto out = scratch / "out";
  const auto program = scratch / "mpxtone";
  std::filesystem::copy_file(mpxtone_exe, program);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const std::string text = replaced(row.text, "{out}", out.string());
    std::ofstream(scratch / "Settings", std::ios::binary) << text;

    const RunResult tone = run_program({program.string()}, scratch, "C\n");
    const RunResult check =
        run_mpxcheck({recording.string(), "--settings", (scratch / "Settings").string()}, scratch);
    if (row.words.empty()) {
      EXPECT_EQ(tone.exit_status, 0) << tone.err;
      EXPECT_EQ(tone.err, "");
      EXPECT_EQ(check.err, "");
      EXPECT_EQ(check.exit_status, 0) << check.out;
    } else {
      EXPECT_EQ(tone.exit_status, 1);
      EXPECT_EQ(tone.err, "mpxtone: error: " + row.words + "\n");
      EXPECT_EQ(check.exit_status, 2);
      EXPECT_EQ(check.err,
                "mpxcheck: error: " + (scratch / "Settings").string() + ": " + row.words + "\n");
    }
  }
}

// mpxset writes a set and its set.json; mpxcheck reads every entry as written: the files in
// playing order with their modes, tones and durations, and the Settings each was made with.
TEST(SharedManifest, MpxcheckReadsWhatMpxsetWrote) {
  if (mpxset_exe.empty()) GTEST_SKIP() << "the mpxset target is not part of this build";
  ScratchDir scratch;
  if (!scratch.size_limited()) {
    GTEST_SKIP() << "cannot mount a size-limited tmpfs for mpxset's multi-megabyte files";
  }
  // A quote and a backslash in the folder name go through both JSON texts.
  const std::string folder = "out \"q\" \\ x";
  std::ofstream(scratch / "set.txt") << "L 90 1000\nR 50 400\nC\n";
  const RunResult set =
      run_program({mpxset_exe, "--set", "set.txt", "--output-dir", folder, "--lead-in", "1",
                   "--tone", "2", "--lead-out", "1", "--phase", "0.25", "--amplitude", "0.9"},
                  scratch);
  ASSERT_EQ(set.exit_status, 0) << set.err;
  const auto manifest = scratch / folder / "set.json";

  struct Row {
    const char* file;
    char mode;
    std::optional<double> frequency_hz;
  };
  const Row rows[] = {
      // A Left tone at 1 kHz.
      {"MPX_L1000Hz090dBd24bit.wav", 'L', 1000.0},
      // A Right tone at 400 Hz.
      {"MPX_R400Hz050dBd24bit.wav", 'R', 400.0},
      // The calibration file: no tone.
      {"MPXcalibration.wav", 'C', std::nullopt},
  };
  const PlayedSet played = read_played_set(manifest);
  ASSERT_EQ(played.files.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.file);
    const PlayedFile& file = played.files[i];
    EXPECT_EQ(file.file, row.file);
    EXPECT_EQ(file.mode, row.mode);
    EXPECT_EQ(file.frequency_hz, row.frequency_hz);
    EXPECT_EQ(file.lead_in_s, 1);
    EXPECT_EQ(file.tone_s, 2);
    EXPECT_EQ(file.lead_out_s, 1);
    EXPECT_TRUE(file.written_unix_s.has_value());

    const PlayedSettings settings = read_manifest(manifest, row.file);
    EXPECT_EQ(settings.warning, "");
    EXPECT_EQ(settings.trim.phase_correction_rad, 0.25);
    EXPECT_EQ(settings.trim.amplitude_correction, 0.9);
    EXPECT_EQ(settings_line(settings, settings.trim), folder + " 1 2 1 0.250000 0.900000");

    // The real analyser on the file, with the manifest named.
    const auto recording = scratch / folder / row.file;
    ASSERT_TRUE(std::filesystem::exists(recording));
    const RunResult check =
        run_mpxcheck({recording.string(), "--manifest", manifest.string()}, scratch);
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.exit_status, 0) << check.out;
  }
}

}  // namespace

}  // namespace mpxcheck
