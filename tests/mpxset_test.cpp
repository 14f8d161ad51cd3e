// mpxset, the built program, started as a script starts it: the same bytes as mpxtone's
// dialogue for the same choices, sets with their manifest, standard output, and refusals that
// leave nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/sha256.h"
#include "support/test_support.h"

extern char** environ;

namespace mpx {
namespace {

namespace fs = std::filesystem;
using testing::Installation;
using testing::ProcessResult;
using testing::read_file;
using testing::sha256_hex;
using testing::write_file;

// Small files: 1 s lead-in, 2 s tone, 1 s lead-out, and corrections that are not the neutral
// ones, so that every Settings field shows in the bytes.
const std::string small_settings = "tracks 1 2 1 0.25 0.9\n";
const std::vector<std::string> small_settings_options = {
    "--output-dir", "tracks", "--lead-in", "1",    "--tone",      "2",
    "--lead-out",   "1",      "--phase",   "0.25", "--amplitude", "0.9"};

// mpxset is built beside mpxtone, with the same extension.
fs::path built_mpxset() {
  const auto mpxtone = testing::program_under_test().executable;
  return mpxtone.parent_path() / ("mpxset" + mpxtone.extension().string());
}

// mpxtone and its Settings as an operator has them, with mpxset beside them.
struct BothPrograms {
  Installation installation;
  fs::path mpxset;
  fs::path folder() const { return installation.dir.path(); }
  fs::path tracks() const { return folder() / "tracks"; }
};

void install_both(BothPrograms& both, const std::string& settings_text) {
  testing::install_program(both.installation, settings_text);
  both.mpxset = both.folder() / built_mpxset().filename();
  fs::copy_file(built_mpxset(), both.mpxset);
  fs::create_directories(both.tracks());
}

std::vector<std::string> mpxset_command(const BothPrograms& both,
                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
  const auto launcher = testing::program_under_test().launcher;
  if (!launcher.empty()) command.push_back(launcher);
  command.push_back(both.mpxset.string());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

ProcessResult run_mpxset(const BothPrograms& both, const std::vector<std::string>& arguments) {
  return testing::run_process(mpxset_command(both, arguments), "", both.folder());
}

// Standard output exactly as written (the test support turns a Windows program's CR LF into
// LF, which would damage a WAV file).
struct RawResult {
  int exit_status = -1;
  std::string out;
  std::string err;
};
RawResult run_mpxset_raw(const BothPrograms& both, const std::vector<std::string>& arguments) {
  testing::ScratchDir io;
  const auto process =
      testing::start_process(mpxset_command(both, arguments), "", both.folder(), io);
  int status = 0;
  waitpid(process.pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(io.path() / "stdout"),
          read_file(io.path() / "stderr")};
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> with(std::vector<std::string> list, const std::vector<std::string>& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

TEST(Mpxset, SameBytesAsTheDialogueForEveryMode) {
  struct Case {
    const char* what;
    std::string answers;
    std::vector<std::string> arguments;
    std::string file;
    bool clips = false;  // the multiplex passes full scale: a warning on standard error
  };
  const Case cases[] = {
      {"Mono",
       "M\n100\n1000\n",
       {"-m", "M", "-l", "100", "-f", "1000"},
       "MPX_M1000Hz100dBd24bit.wav"},
      {"Left, kilohertz name, fractional level",
       "l\n12.5\n15000\n",
       {"--mode", "l", "--level", "12.5", "--frequency", "15000"},
       "MPX_L15k000Hz012dBd24bit.wav"},
      {"Right, overdriven",
       "R\n140\n50\n",
       {"-mR", "-l140", "-f50"},
       "MPX_R050Hz140dBd24bit.wav",
       true},
      {"Antiphase, negative level",
       "A\n-30\n400\n",
       {"--mode=A", "--level=-30", "--frequency=400"},
       "MPX_A400Hz-30dBd24bit.wav"},
      {"calibration", "C\n", {"-m", "C"}, "MPXcalibration.wav"},
  };
  BothPrograms both;
  install_both(both, small_settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult dialogue = testing::run_installed(both.installation, c.answers);
    ASSERT_EQ(dialogue.exit_status, 0) << dialogue.err;
    const std::string expected = sha256_hex(read_file(both.tracks() / c.file));
    fs::remove(both.tracks() / c.file);

    const ProcessResult options = run_mpxset(both, c.arguments);
    ASSERT_EQ(options.exit_status, 0) << options.err;
    const std::string warning = "mpxset: warning: tracks/" + c.file + ": the multiplex clips: ";
    EXPECT_EQ(options.err.rfind(warning, 0), c.clips ? 0u : std::string::npos) << options.err;
    EXPECT_EQ(options.err.find('\n') + 1, options.err.size()) << options.err;
    EXPECT_EQ(options.out.rfind("tracks/" + c.file + ": ", 0), 0u) << options.out;
    EXPECT_EQ(sha256_hex(read_file(both.tracks() / c.file)), expected);
    fs::remove(both.tracks() / c.file);

    // The same bytes on standard output, the line about them on standard error.
    const RawResult piped = run_mpxset_raw(both, with(c.arguments, {"--output", "-"}));
    ASSERT_EQ(piped.exit_status, 0) << piped.err;
    EXPECT_EQ(sha256_hex(piped.out), expected);
    EXPECT_NE(piped.err.find("standard output"), std::string::npos) << piped.err;
    EXPECT_EQ(folder_entries(both.tracks()), std::vector<std::string>{});
  }
}

TEST(Mpxset, OptionsReplaceTheSettingsFile) {
  BothPrograms both;
  install_both(both, small_settings);
  ASSERT_EQ(testing::run_installed(both.installation, "L\n90\n1000\n").exit_status, 0);
  const fs::path file = both.tracks() / "MPX_L1000Hz090dBd24bit.wav";
  const std::string expected = sha256_hex(read_file(file));
  fs::remove(file);
  const std::vector<std::string> choice = {"-m", "L", "-l", "90", "-f", "1000"};

  struct Case {
    const char* what;
    std::string settings;  // beside mpxset; empty: none
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"every field an option, no Settings file", "", with(choice, small_settings_options)},
      {"options over other values in the file", "tracks 3 7 0 0 1\n",
       with(choice, {"--lead-in", "1", "--tone", "2", "--lead-out", "1", "--phase", "0.25",
                     "--amplitude", "0.9"})},
      {"another Settings file", "",
       with(choice, {"--settings", (both.folder() / "elsewhere" / "Settings").string()})},
  };
  fs::create_directories(both.folder() / "elsewhere");
  write_file(both.folder() / "elsewhere" / "Settings", small_settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(both.folder() / "Settings");
    if (!c.settings.empty()) write_file(both.folder() / "Settings", c.settings);
    const ProcessResult run = run_mpxset(both, with(c.arguments, {"--quiet"}));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(sha256_hex(read_file(file)), expected);
    fs::remove(file);
  }
}

TEST(Mpxset, RefusedRunsWriteNothing) {
  BothPrograms both;
  install_both(both, small_settings);
  write_file(both.folder() / "bad_last_line.txt", "L 90 1000\nR 90 1000\nC\nM 90 10OO\n");
  write_file(both.folder() / "twice.txt", "L 90 1000\nC\nl 90 1000.0\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string message;
    bool without_settings = false;
  };
  const Case cases[] = {
      {"level not a number",
       {"-m", "L", "--level", "x9", "-f", "1000"},
       "mpxset: error: --level: 'x9' is not a number\n"},
      {"unknown option",
       {"-m", "C", "--colour"},
       "mpxset: error: unknown option '--colour' (see --help)\n"},
      {"missing value",
       {"-m", "L", "-l", "90", "-f"},
       "mpxset: error: --frequency: needs a value\n"},
      {"mode outside the table",
       {"-m", "S"},
       "mpxset: error: --mode: 'S' is not one of M (Mono), L (Left), R (Right), A (Antiphase) or "
       "C (Check)\n"},
      {"a set whose last line is bad",
       {"--set", "bad_last_line.txt"},
       "mpxset: error: set file 'bad_last_line.txt' line 4: frequency: '10OO' is not a number\n"},
      {"a set making one file twice",
       {"--set", "twice.txt"},
       "mpxset: error: set line 3 makes the same file as line 1: "
       "tracks/MPX_L1000Hz090dBd24bit.wav\n"},
      {"no such set",
       {"--set", "nonesuch"},
       "mpxset: error: cannot open set file 'nonesuch': No such file or directory (and it is not "
       "a built-in set: separation)\n"},
      {"durations too long together",
       {"-m", "C", "--tone", "3000", "--lead-in", "729"},
       "mpxset: error: --lead-in, --tone and --lead-out add up to 3730 seconds: a WAV file holds "
       "at most 3728 seconds of this format (32-bit RIFF sizes)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = run_mpxset(both, c.arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(folder_entries(both.tracks()), std::vector<std::string>{});
  }

  // Without a Settings file, the fields no option gives are named.
  fs::remove(both.folder() / "Settings");
  const ProcessResult run = run_mpxset(both, {"-m", "C", "--tone", "1", "--phase", "0"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err.rfind("mpxset: error: cannot open Settings file '", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("(it gives what no option gives: --output-dir, --lead-in, --lead-out, "
                         "--amplitude)\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder_entries(both.tracks()), std::vector<std::string>{});
}

// A missing output folder is made, with the folders above it, for one file and for a set; one
// that cannot be made is named with the reason, and nothing is left behind.
TEST(Mpxset, MissingOutputFolderIsMade) {
  BothPrograms both;
  install_both(both, small_settings);
  write_file(both.folder() / "afile", "not a folder\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string folder;
    std::vector<std::string> files;  // written into the folder; empty: refused
    std::string message;             // standard error
  };
  const Case cases[] = {
      {"one new folder",
       {"-m", "L", "-l", "90", "-f", "1000"},
       "new",
       {"MPX_L1000Hz090dBd24bit.wav"},
       ""},
      {"three new folders, for a set",
       {"--set", "set.txt"},
       "new/deeper/still",
       {"MPX_R100Hz050dBd24bit.wav", "set.json", "set.m3u"},
       ""},
      {"a file where a folder must go",
       {"-m", "C"},
       "afile/sub",
       {},
       "mpxset: error: cannot create output folder 'afile/sub': 'afile' is a file, not a "
       "folder\n"},
  };
  write_file(both.folder() / "set.txt", "R 50 100\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = run_mpxset(both, with(c.arguments, {"--output-dir", c.folder}));
    EXPECT_EQ(run.err, c.message);
    if (c.files.empty()) {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_FALSE(fs::exists(both.folder() / c.folder));
      continue;
    }
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(folder_entries(both.folder() / c.folder), c.files);
  }
}

// A level at which the multiplex passes full scale writes the file and warns, with the share of
// tone samples held at full scale. The share is counted here on a model of the multiplex written
// from ITU-R BS.450 (not the generator's code): 90 % of the level as (L+R)/2 plus (L-R)/2 on the
// subcarrier, turned and scaled by the Settings' corrections, and the 9 % pilot.
double clipped_percent(char mode, double level_percent, double frequency_hz, double phase_rad,
                       double amplitude) {
  constexpr double rate_hz = 192000;
  constexpr double pi = 3.14159265358979323846;
  const double a = level_percent / 100.0;
  int clipped = 0;
  for (int i = 0; i < 192000; ++i) {
    const double t = i / rate_hz;
    const double tone = a * std::sin(2 * pi * frequency_hz * t);
    const double left = mode == 'R' ? 0.0 : tone;
    const double right = mode == 'L' ? 0.0 : mode == 'A' ? -tone : tone;
    const double pilot_phase = 2 * pi * 19000.0 * t;
    const double multiplex =
        0.9 * ((left + right) / 2 +
               amplitude * (left - right) / 2 * std::sin(2 * pilot_phase + phase_rad)) +
        0.09 * std::sin(pilot_phase);
    if (std::abs(multiplex) >= 1.0) ++clipped;
  }
  return 100.0 * clipped / rate_hz;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

TEST(Mpxset, ClippingLevelWarns) {
  BothPrograms both;
  install_both(both, small_settings);  // phase correction 0.25 rad, amplitude correction 0.9
  struct Case {
    const char* what;
    char mode;
    double level_percent;
    double frequency_hz;
    double amplitude = 0.9;
  };
  const Case cases[] = {
      // The peaks of tone and pilot add: a quarter of the samples beyond full scale.
      {"mono far above", 'M', 120, 1000},
      // Left: sum and difference peak together only where the subcarrier does.
      {"left above", 'L', 125, 1000},
      // The difference signal made strong by the amplitude correction.
      {"antiphase with a strong subcarrier", 'A', 100, 1000, 1.2},
      // The highest level that never clips, at any frequency.
      {"mono at the highest clean level", 'M', 101.1, 19000},
      {"left at full level", 'L', 100, 15000},
  };
  const std::regex warning(
      "mpxset: warning: tracks/MPX_[^:]+\\.wav: the multiplex clips: ([0-9.]+) % of its tone "
      "samples are held at full scale \\(level [0-9.]+ %; the multiplex is 90 % of the level "
      "plus the 9 % pilot and stays within full scale up to 101\\.1 %\\)\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(both.tracks());
    const double expected =
        clipped_percent(c.mode, c.level_percent, c.frequency_hz, 0.25, c.amplitude);
    const ProcessResult run = run_mpxset(
        both, {"-m", std::string(1, c.mode), "-l", number_text(c.level_percent), "-f",
               number_text(c.frequency_hz), "--amplitude", number_text(c.amplitude), "-q"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder_entries(both.tracks()).size(), 1u);
    std::smatch match;
    if (expected == 0) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    ASSERT_TRUE(std::regex_match(run.err, match, warning)) << run.err;
    // Dither moves a sample within a step of full scale to either side: a few samples.
    EXPECT_NEAR(std::stod(match[1].str()), expected, 0.005) << run.err;
  }
}

struct ManifestLine {
  std::string file;
  std::string sha256;
};

std::vector<ManifestLine> manifest_lines(const std::string& json) {
  std::vector<ManifestLine> lines;
  const std::regex entry("\\{\"file\": \"([^\"]+)\", .*\"sha256\": \"([0-9a-f]{64})\"\\}");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry);
       it != std::sregex_iterator(); ++it) {
    lines.push_back({(*it)[1], (*it)[2]});
  }
  return lines;
}

std::vector<std::string> playlist_files(const std::string& m3u) {
  std::vector<std::string> files;
  std::size_t start = 0;
  for (std::size_t end; (end = m3u.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = m3u.substr(start, end - start);
    if (!line.empty() && line.front() != '#') files.push_back(line);
  }
  return files;
}

TEST(Mpxset, SetsAndTheirManifestsMatchTheirFiles) {
  BothPrograms both;
  install_both(both, "tracks 0 1 0 0 1\n");
  write_file(both.folder() / "mine.txt",
             "# two tones and the calibration\nC\nM 50 60\nR 100 19000\n");
  struct Case {
    const char* what;
    std::string set;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"separation",
       "separation",
       {"MPX_L050Hz090dBd24bit.wav", "MPX_L100Hz090dBd24bit.wav", "MPX_L400Hz090dBd24bit.wav",
        "MPX_L1000Hz090dBd24bit.wav", "MPX_L05k000Hz090dBd24bit.wav",
        "MPX_L10k000Hz090dBd24bit.wav", "MPX_L15k000Hz090dBd24bit.wav", "MPX_R050Hz090dBd24bit.wav",
        "MPX_R100Hz090dBd24bit.wav", "MPX_R400Hz090dBd24bit.wav", "MPX_R1000Hz090dBd24bit.wav",
        "MPX_R05k000Hz090dBd24bit.wav", "MPX_R10k000Hz090dBd24bit.wav",
        "MPX_R15k000Hz090dBd24bit.wav", "MPX_M1000Hz090dBd24bit.wav", "MPX_A1000Hz090dBd24bit.wav",
        "MPXcalibration.wav"}},
      {"a set file",
       "mine.txt",
       {"MPXcalibration.wav", "MPX_M060Hz050dBd24bit.wav", "MPX_R19k000Hz100dBd24bit.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(both.tracks());
    fs::create_directories(both.tracks());
    const ProcessResult run = run_mpxset(both, {"--set", c.set});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // One line per file written, the manifest and playlist last.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
              static_cast<long>(c.files.size()) + 2);

    const auto lines = manifest_lines(read_file(both.tracks() / "set.json"));
    ASSERT_EQ(lines.size(), c.files.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].file, c.files[i]);
      EXPECT_EQ(lines[i].sha256, sha256_hex(read_file(both.tracks() / c.files[i]))) << c.files[i];
    }
    EXPECT_EQ(playlist_files(read_file(both.tracks() / "set.m3u")), c.files);
    std::vector<std::string> expected_entries = with(c.files, {"set.json", "set.m3u"});
    std::sort(expected_entries.begin(), expected_entries.end());
    EXPECT_EQ(folder_entries(both.tracks()), expected_entries);
  }
}

TEST(Mpxset, ReaderThatGoesAwayEndsTheRun) {
  BothPrograms both;
  install_both(both, small_settings);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[0]);  // nobody will read

  testing::ScratchDir io;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, (io.path() / "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto command = mpxset_command(both, {"-m", "L", "-l", "90", "-f", "1000", "-o", "-"});
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  int status = 0;
  waitpid(pid, &status, 0);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::string err = read_file(io.path() / "stderr");
  err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
  EXPECT_EQ(err,
            "mpxset: error: cannot write to standard output: the reader went away (closed "
            "pipe)\n");
}

}  // namespace
}  // namespace mpx
