// mpxset, the built program, started as a script starts it: the same bytes as mpxtone's
// dialogue for the same choices, sets with their manifest, standard output, and refusals that
// leave nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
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
  write_file(both.folder() / "two.txt", "L 90 1000\nR 90 1000\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string message;
    std::string in_the_way = {};  // a folder made in tracks first, named like an output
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
       "a built-in set: separation, proof, proof-audio)\n"},
      {"durations too long together",
       {"-m", "C", "--tone", "3000", "--lead-in", "729"},
       "mpxset: error: --lead-in, --tone and --lead-out add up to 3730 seconds: a WAV file holds "
       "at most 3728 seconds of this format (32-bit RIFF sizes)\n"},
      // Every name is checked before the first file is written, the manifest's too.
      {"a folder in the way of a later file",
       {"--set", "two.txt"},
       "mpxset: error: cannot replace output file 'tracks/MPX_R1000Hz090dBd24bit.wav': Is a "
       "directory\n",
       "MPX_R1000Hz090dBd24bit.wav"},
      {"a folder named set.json",
       {"--set", "two.txt"},
       "mpxset: error: cannot replace output file 'tracks/set.json': Is a directory\n",
       "set.json"},
      {"a folder named set.m3u",
       {"--set", "separation"},
       "mpxset: error: cannot replace output file 'tracks/set.m3u': Is a directory\n",
       "set.m3u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> expected_entries;
    if (!c.in_the_way.empty()) {
      fs::create_directory(both.tracks() / c.in_the_way);
      expected_entries.push_back(c.in_the_way);
    }
    const ProcessResult run = run_mpxset(both, c.arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(folder_entries(both.tracks()), expected_entries);
    if (!c.in_the_way.empty()) fs::remove(both.tracks() / c.in_the_way);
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
  std::string written_utc;
};

// The time now, UTC, as ISO 8601 text to the second: such texts sort as the times do.
std::string utc_text_now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  return text;
}

std::vector<ManifestLine> manifest_lines(const std::string& json) {
  std::vector<ManifestLine> lines;
  const std::regex entry(
      "\\{\"file\": \"([^\"]+)\", .*\"sha256\": \"([0-9a-f]{64})\", "
      "\"written_utc\": \"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z)\"\\}");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry);
       it != std::sregex_iterator(); ++it) {
    lines.push_back({(*it)[1], (*it)[2], (*it)[3]});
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
      // The separation set's tone files without the calibration file, and the pilot alone.
      {"proof",
       "proof",
       {"MPX_L050Hz090dBd24bit.wav", "MPX_L100Hz090dBd24bit.wav", "MPX_L400Hz090dBd24bit.wav",
        "MPX_L1000Hz090dBd24bit.wav", "MPX_L05k000Hz090dBd24bit.wav",
        "MPX_L10k000Hz090dBd24bit.wav", "MPX_L15k000Hz090dBd24bit.wav", "MPX_R050Hz090dBd24bit.wav",
        "MPX_R100Hz090dBd24bit.wav", "MPX_R400Hz090dBd24bit.wav", "MPX_R1000Hz090dBd24bit.wav",
        "MPX_R05k000Hz090dBd24bit.wav", "MPX_R10k000Hz090dBd24bit.wav",
        "MPX_R15k000Hz090dBd24bit.wav", "MPX_M1000Hz090dBd24bit.wav", "MPX_A1000Hz090dBd24bit.wav",
        "MPX_M1000Hz000dBd24bit.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(both.tracks());
    fs::create_directories(both.tracks());
    const std::string started = utc_text_now();
    const ProcessResult run = run_mpxset(both, {"--set", c.set});
    const std::string ended = utc_text_now();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // One line per file written, the manifest and playlist last.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
              static_cast<long>(c.files.size()) + 2);

    const std::string manifest = read_file(both.tracks() / "set.json");
    // The manifest says which set it was: the built-in name, or the set file as given.
    EXPECT_EQ(manifest.substr(0, manifest.find('[') + 1),
              "{\"set\": \"" + c.set + "\", \"files\": [");
    const auto lines = manifest_lines(manifest);
    ASSERT_EQ(lines.size(), c.files.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].file, c.files[i]);
      EXPECT_EQ(lines[i].sha256, sha256_hex(read_file(both.tracks() / c.files[i]))) << c.files[i];
      // Written during the run: a recording older than this was not played from the file.
      EXPECT_GE(lines[i].written_utc, started) << c.files[i];
      EXPECT_LE(lines[i].written_utc, ended) << c.files[i];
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

// A command through the shell: `before` runs first (a trap, a limit), then the program, with
// `redirection` of its standard streams.
std::vector<std::string> through_shell(const std::string& before, const std::string& redirection,
                                       const std::vector<std::string>& command) {
  std::vector<std::string> shell = {"/bin/sh", "-c", before + " exec \"$@\" " + redirection, "sh"};
  shell.insert(shell.end(), command.begin(), command.end());
  return shell;
}

bool has_entry_ending(const fs::path& folder, const std::string& suffix) {
  for (const auto& name : folder_entries(folder)) {
    if (name.ends_with(suffix)) return true;
  }
  return false;
}

// Polls (for at most about ten seconds) until the folder holds an entry ending in `suffix`.
bool wait_for_entry(const fs::path& folder, const std::string& suffix) {
  for (int poll = 0; poll < 100000; ++poll) {
    if (has_entry_ending(folder, suffix)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

TEST(Mpxset, SignalsIgnoredAtStartStayIgnored) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX signals";
  struct Case {
    const char* what;
    bool dialogue;  // mpxtone with its dialogue, else an mpxset set
    std::vector<std::string> files;
  };
  const Case cases[] = {
      // As under nohup, or as a background job of a script (SIGINT ignored), hung up and
      // interrupted while writing.
      {"mpxset, a set",
       false,
       {"MPX_L1000Hz090dBd24bit.wav", "MPXcalibration.wav", "set.json", "set.m3u"}},
      {"mpxtone, its dialogue", true, {"MPXcalibration.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BothPrograms both;
    install_both(both, "tracks 0 20 0 0 1\n");
    write_file(both.folder() / "two.txt", "C\nL 90 1000\n");
    const auto program = c.dialogue ? testing::installed_command(both.installation)
                                    : mpxset_command(both, {"--set", "two.txt", "--quiet"});
    testing::ScratchDir io;
    const auto process = testing::start_process(through_shell("trap '' HUP INT;", "", program),
                                                c.dialogue ? "C\n" : "", both.folder(), io);
    const bool caught = wait_for_entry(both.tracks(), ".partial");
    if (caught) {
      kill(process.pid, SIGHUP);
      kill(process.pid, SIGINT);
    }
    int signal = 0;
    const ProcessResult run = testing::finish_process(process, &signal);
    if (!caught) GTEST_SKIP() << "the run finished before a signal could reach it";
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(folder_entries(both.tracks()), c.files);
  }
}

TEST(Mpxset, FailedSetLeavesNoStaleManifest) {
  BothPrograms both;
  install_both(both, "tracks 0 1 0 0 1\n");
  // Each file takes 1.15 MB: the folder holds three and a little more.
  testing::SizeLimitedFolder limited(both.tracks(), 4u << 20);
  if (!limited.mounted()) GTEST_SKIP() << limited.skip_reason();
  write_file(both.folder() / "two.txt", "L 90 1000\nR 90 1000\n");
  write_file(both.folder() / "three.txt", "L 90 1000\nC\nR 90 1000\n");
  const std::string left = "MPX_L1000Hz090dBd24bit.wav", right = "MPX_R1000Hz090dBd24bit.wav";
  struct Case {
    const char* what;
    std::size_t filler_bytes;  // written beside the earlier set first
    std::string message;
    bool manifest_stays;
  };
  const Case cases[] = {
      // The first file is replaced, the third does not fit: the earlier manifest would describe
      // a file that is no longer the one it lists.
      {"the disk fills at the third file", 0,
       "mpxset: error: cannot write output file 'tracks/" + right + "': No space left on device\n",
       false},
      // Nothing was replaced: the earlier set is whole, its manifest with it.
      {"the first file does not fit", 1200000,
       "mpxset: error: cannot write output file 'tracks/" + left + "': No space left on device\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : folder_entries(both.tracks())) fs::remove(both.tracks() / name);
    ASSERT_EQ(run_mpxset(both, {"--set", "two.txt", "--quiet"}).exit_status, 0);
    const std::string earlier_json = read_file(both.tracks() / "set.json");
    if (c.filler_bytes > 0) write_file(both.tracks() / "filler", std::string(c.filler_bytes, 'x'));
    const std::string earlier_left = read_file(both.tracks() / left);

    // Other corrections: the same names, other bytes.
    const ProcessResult run = run_mpxset(both, {"--set", "three.txt", "--quiet", "--phase", "0.5"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_FALSE(fs::exists(both.tracks() / "set.lock"));
    if (c.manifest_stays) {
      EXPECT_EQ(read_file(both.tracks() / "set.json"), earlier_json);
      EXPECT_TRUE(fs::exists(both.tracks() / "set.m3u"));
      EXPECT_TRUE(read_file(both.tracks() / left) == earlier_left);
    } else {
      EXPECT_FALSE(fs::exists(both.tracks() / "set.json"));
      EXPECT_FALSE(fs::exists(both.tracks() / "set.m3u"));
      EXPECT_FALSE(read_file(both.tracks() / left) == earlier_left);
    }
    fs::remove(both.tracks() / "filler");
  }
}

TEST(Mpxset, OneSetAtATimeInAFolder) {
  BothPrograms both;
  install_both(both, "tracks 0 3 0 0 1\n");
  write_file(both.folder() / "mine.txt", "C\n");

  // A lock file left by a run that was killed holds nothing: the next run takes it, and
  // removes it when done.
  write_file(both.tracks() / "set.lock", "");
  const ProcessResult after_kill = run_mpxset(both, {"--set", "mine.txt", "-q"});
  EXPECT_EQ(after_kill.exit_status, 0) << after_kill.err;
  EXPECT_FALSE(fs::exists(both.tracks() / "set.lock"));

  // A second set started while the first is writing is refused, and changes nothing.
  testing::ScratchDir io;
  const auto first = testing::start_process(mpxset_command(both, {"--set", "separation", "-q"}), "",
                                            both.folder(), io);
  const bool caught = wait_for_entry(both.tracks(), ".partial");
  const ProcessResult second = run_mpxset(both, {"--set", "mine.txt"});
  // Whether the first was still running when the second ended (without collecting it).
  siginfo_t ended{};
  waitid(P_PID, static_cast<id_t>(first.pid), &ended, WEXITED | WNOHANG | WNOWAIT);
  const bool overlapped = caught && ended.si_pid == 0;
  const ProcessResult first_run = testing::finish_process(first);
  ASSERT_EQ(first_run.exit_status, 0) << first_run.err;
  if (!overlapped) GTEST_SKIP() << "the first set ended before the second started";
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err,
            "mpxset: error: another set is being written into 'tracks' (its lock file "
            "'tracks/set.lock' is held): wait for that run to end, or choose another "
            "--output-dir\n");
  const auto lines = manifest_lines(read_file(both.tracks() / "set.json"));
  ASSERT_EQ(lines.size(), 17u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.sha256, sha256_hex(read_file(both.tracks() / line.file))) << line.file;
  }
  EXPECT_FALSE(fs::exists(both.tracks() / "set.lock"));
}

TEST(Mpxset, UnwritableConsoleReplacesNothing) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX descriptors and /dev/full";
  struct Case {
    const char* what;
    std::string redirection;  // of standard output
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<std::string> one = {"-m", "C"};
  const std::vector<std::string> set = {"--set", "mine.txt"};
  const Case cases[] = {
      {"closed, one file", ">&-", one,
       "mpxset: error: cannot write to standard output: Bad file descriptor\n"},
      {"full device, one file", ">/dev/full", one,
       "mpxset: error: cannot write to standard output: No space left on device\n"},
      {"closed, a set", ">&-", set,
       "mpxset: error: cannot write to standard output: Bad file descriptor\n"},
      {"full device, a set", ">/dev/full", set,
       "mpxset: error: cannot write to standard output: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BothPrograms both;
    install_both(both, small_settings);
    write_file(both.folder() / "mine.txt", "C\nM 50 60\n");
    const std::string earlier = "an earlier take, which must survive\n";
    write_file(both.tracks() / "MPXcalibration.wav", earlier);
    write_file(both.tracks() / "set.json", earlier);
    const ProcessResult run = testing::run_process(
        through_shell("", c.redirection, mpxset_command(both, c.arguments)), "", both.folder());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_TRUE(read_file(both.tracks() / "MPXcalibration.wav") == earlier);
    EXPECT_TRUE(read_file(both.tracks() / "set.json") == earlier);
    EXPECT_EQ(folder_entries(both.tracks()),
              (std::vector<std::string>{"MPXcalibration.wav", "set.json"}));
  }
}

TEST(Mpxset, StandardOutputPastAFileSizeLimit) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX file-size limit";
  BothPrograms both;
  install_both(both, small_settings);
  // ulimit -f: the output file, here standard output, may not grow past 2 MB.
  const ProcessResult run =
      testing::run_process(mpxset_command(both, {"-m", "C", "-o", "-"}), "", both.folder(),
                           {.file_size_limit_bytes = 2u << 20});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "mpxset: error: cannot write to standard output: File too large\n");
}

TEST(Mpxset, ManifestIsUtf8WhateverTheFolderName) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "Windows names are UTF-16";
  BothPrograms both;
  install_both(both, small_settings);
  write_file(both.folder() / "mine.txt", "C\n");
  // "Prüfung" in Latin-1, as an older system names its folders.
  const std::string folder =
      "tracks/Pr\xFC"
      "fung";
  fs::create_directory(both.folder() / folder);
  const ProcessResult run = run_mpxset(both, {"--set", "mine.txt", "-q", "-d", folder});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string json = read_file(both.folder() / folder / "set.json");
  EXPECT_NE(json.find("\"output_directory\": \"tracks/Pr\xEF\xBF\xBD"
                      "fung\""),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find('\xFC'), std::string::npos);
}

TEST(Mpxset, OutOfMemoryNamesTheFile) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX memory limit";
  struct Case {
    const char* what;
    int limit_kib;  // ulimit -v: the whole address space, thread stacks included
    std::vector<std::string> arguments;
    std::regex message;
  };
  const Case cases[] = {
      {"a set",
       20000,
       {"--set", "separation", "-q"},
       std::regex("mpxset: error: out of memory while writing 'tracks/MPX[^']+\\.wav'"
                  "( \\(cannot start a thread: .+\\))?\n")},
      {"standard output",
       10000,
       {"-m", "L", "-l", "90", "-f", "1000", "-o", "-"},
       std::regex("mpxset: error: out of memory while writing standard output\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BothPrograms both;
    install_both(both, "tracks 0 1 0 0 1\n");
    const std::string limit = "ulimit -v " + std::to_string(c.limit_kib) + ";";
    // A sanitizer's build, or a system that needs more to start any program, cannot run at all.
    if (testing::run_process(through_shell(limit, "", mpxset_command(both, {"--version"})), "",
                             both.folder())
            .exit_status != 0) {
      GTEST_SKIP() << "mpxset does not start within " << c.limit_kib << " KiB";
    }
    const ProcessResult run = testing::run_process(
        through_shell(limit, ">/dev/null", mpxset_command(both, c.arguments)), "", both.folder());
    if (run.exit_status == 0) GTEST_SKIP() << "the run fitted in " << c.limit_kib << " KiB";
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(std::regex_match(run.err, c.message)) << run.err;
    EXPECT_FALSE(has_entry_ending(both.tracks(), ".partial"));
    EXPECT_FALSE(fs::exists(both.tracks() / "set.lock"));
  }
}

std::vector<std::pair<std::string, std::string>> with_pairs(
    std::vector<std::pair<std::string, std::string>> list,
    const std::vector<std::pair<std::string, std::string>>& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

// A number as a command line gives it, to the last digit.
std::string format_number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The files of a set, with each one's level_percent as set.json gives it ("null" for none).
std::vector<std::pair<std::string, std::string>> manifest_levels(const std::string& json) {
  std::vector<std::pair<std::string, std::string>> levels;
  const std::regex entry(
      "\\{\"file\": \"([^\"]+)\", \"mode\": \"[A-Z]\", \"level_percent\": ([^,]+),");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry);
       it != std::sregex_iterator(); ++it) {
    levels.emplace_back((*it)[1], (*it)[2]);
  }
  return levels;
}

// --level gives every tone file of a set its level and name; the calibration file and the proof
// set's pilot alone (0 %) stay as they are, and the manifest records the set's level.
TEST(Mpxset, SetsAtALevel) {
  BothPrograms both;
  install_both(both, "tracks 0 1 0 0 1\n");
  write_file(both.folder() / "mine.txt", "C\nM 50 60\nR 100 19000\n");
  struct Case {
    const char* what;
    std::string set;
    std::vector<std::pair<std::string, std::string>> levels;  // file, level_percent
  };
  const auto at_25 = [](const std::string& mode_and_frequency) {
    return std::pair<std::string, std::string>("MPX_" + mode_and_frequency + "025dBd24bit.wav",
                                               "25");
  };
  const std::vector<std::pair<std::string, std::string>> separation_tones = {
      at_25("L050Hz"),    at_25("L100Hz"),    at_25("L400Hz"),    at_25("L1000Hz"),
      at_25("L05k000Hz"), at_25("L10k000Hz"), at_25("L15k000Hz"), at_25("R050Hz"),
      at_25("R100Hz"),    at_25("R400Hz"),    at_25("R1000Hz"),   at_25("R05k000Hz"),
      at_25("R10k000Hz"), at_25("R15k000Hz"), at_25("M1000Hz"),   at_25("A1000Hz")};
  const Case cases[] = {
      // Every tone at 25 %; the calibration file has no level.
      {"separation", "separation", with_pairs(separation_tones, {{"MPXcalibration.wav", "null"}})},
      // The pilot alone measures the chain's noise: it stays at 0 % (not a second M 1000 Hz).
      {"proof", "proof", with_pairs(separation_tones, {{"MPX_M1000Hz000dBd24bit.wav", "0"}})},
      // A set file's lines lose their own levels to --level.
      {"a set file",
       "mine.txt",
       {{"MPXcalibration.wav", "null"}, at_25("M060Hz"), at_25("R19k000Hz")}},
  };
  // The calibration file and a tone file as they are made without a set.
  ASSERT_EQ(run_mpxset(both, {"-q", "-m", "C"}).exit_status, 0);
  const std::string calibration = sha256_hex(read_file(both.tracks() / "MPXcalibration.wav"));
  ASSERT_EQ(run_mpxset(both, {"-q", "-m", "L", "-l", "25", "-f", "1000"}).exit_status, 0);
  const std::string left_1000 = sha256_hex(read_file(both.tracks() / "MPX_L1000Hz025dBd24bit.wav"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(both.tracks());
    const ProcessResult run = run_mpxset(both, {"--set", c.set, "--level", "25", "-q"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string manifest = read_file(both.tracks() / "set.json");
    EXPECT_EQ(manifest.substr(0, manifest.find('[') + 1),
              "{\"set\": \"" + c.set + "\", \"level_percent\": 25, \"files\": [");
    EXPECT_EQ(manifest_levels(manifest), c.levels);
    for (const auto& [file, level] : c.levels) {
      if (file == "MPXcalibration.wav") {
        EXPECT_EQ(sha256_hex(read_file(both.tracks() / file)), calibration);
      }
      if (file == "MPX_L1000Hz025dBd24bit.wav") {
        EXPECT_EQ(sha256_hex(read_file(both.tracks() / file)), left_1000);
      }
    }
  }
}

// A little-endian field of a file's bytes.
std::uint32_t le_at(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  }
  return value;
}

// Sample `index` (frame * 2 + channel) of 24-bit frames starting at `at`.
std::int32_t s24_at(const std::string& bytes, std::size_t at, std::size_t index) {
  std::int32_t value = static_cast<std::int32_t>(le_at(bytes, at + 3 * index, 3));
  return value & 0x800000 ? value - 0x1000000 : value;
}

// One second of frames from the tests' numpy model (tests/audio_model.py), left then right.
std::vector<std::int32_t> modelled_second(const std::string& mode, double level_percent, double hz,
                                          std::uint32_t rate, const testing::ScratchDir& scratch) {
  const fs::path out = scratch / "model.raw";
  const ProcessResult run = testing::run_process(
      {MPXSET_TEST_PYTHON, MPXSET_AUDIO_MODEL, mode, format_number(level_percent),
       format_number(hz), std::to_string(rate), out.string()},
      "", scratch.path());
  if (run.exit_status != 0) throw std::runtime_error("audio model failed: " + run.err);
  const std::string raw = read_file(out);
  std::vector<std::int32_t> samples(raw.size() / 4);
  std::memcpy(samples.data(), raw.data(), samples.size() * 4);
  return samples;
}

// The audio set: its files and names at each rate and level, each file's header, its lead-in
// silence and one second of tone against an independent model, and the manifest's keys.
TEST(Mpxset, ProofAudioSet) {
  BothPrograms both;
  install_both(both, "tracks 1 1 0 0 1\n");
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::uint32_t rate;
    std::string level_tag;   // in the names
    double level_percent;    // the sine's peak, percent of full scale
    std::string set_prefix;  // set.json up to its list
  };
  const std::string reference =
      "\"level_reference\": \"level_dbfs: the sine's peak in dBFS of the audio file (0 dBFS: a "
      "peak of 8388352 in 24 bits); level_percent: the same in percent of full modulation on a "
      "coder aligned so that 0 dBFS gives 100 %\", ";
  const Case cases[] = {
      // -18 dBFS at 48 kHz unless the options say.
      {"default",
       {},
       48000,
       "-18.0",
       100.0 * std::pow(10.0, -18.0 / 20.0),
       "{\"set\": \"proof-audio\", " + reference + "\"files\": ["},
      // 25 % of full scale: 20 log10(0.25) = -12.04 dBFS.
      {"at 25 %, 44.1 kHz",
       {"--level", "25", "--rate", "44100"},
       44100,
       "-12.0",
       25.0,
       "{\"set\": \"proof-audio\", \"level_percent\": 25, " + reference + "\"files\": ["},
      // Full scale at the multiplex files' rate.
      {"at 100 %, 192 kHz",
       {"--level=100", "--rate=192000"},
       192000,
       "+0.0",
       100.0,
       "{\"set\": \"proof-audio\", \"level_percent\": 100, " + reference + "\"files\": ["},
  };
  const std::vector<std::string> audio_keys = {"file",
                                               "mode",
                                               "level_percent",
                                               "level_dbfs",
                                               "frequency_hz",
                                               "sample_rate_hz",
                                               "output_directory",
                                               "lead_in_seconds",
                                               "tone_seconds",
                                               "lead_out_seconds",
                                               "sha256",
                                               "written_utc"};
  testing::ScratchDir scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(both.tracks());
    const ProcessResult run = run_mpxset(both, with({"--set", "proof-audio"}, c.options));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string rate_tag =
        c.rate == 44100 ? "44.1kHz" : std::to_string(c.rate / 1000) + "kHz";
    struct File {
      std::string mode;  // the model's: L, R, M (L = R), A (L = -R), S (silence)
      double hz;
      std::string name;
    };
    std::vector<File> files;
    for (const char* mode : {"L", "R"}) {
      for (const char* tag :
           {"050Hz", "100Hz", "400Hz", "1000Hz", "05k000Hz", "10k000Hz", "15k000Hz"}) {
        const std::string t = tag;
        const double hz = t.find('k') != std::string::npos ? std::stod(t.substr(0, 2)) * 1000
                                                           : std::stod(t.substr(0, t.size() - 2));
        files.push_back({mode, hz, std::string("AUD_") + mode + t});
      }
    }
    files.push_back({"M", 1000, "AUD_M1000Hz"});
    files.push_back({"A", 1000, "AUD_A1000Hz"});
    for (File& file : files) file.name += c.level_tag + "dBFS_" + rate_tag + "24bit.wav";
    files.push_back({"S", 0, "AUD_silence_" + rate_tag + "24bit.wav"});

    const std::string manifest = read_file(both.tracks() / "set.json");
    EXPECT_EQ(manifest.substr(0, manifest.find('[') + 1), c.set_prefix);
    const auto lines = manifest_lines(manifest);
    ASSERT_EQ(lines.size(), files.size());
    std::vector<std::string> names;
    for (const File& file : files) names.push_back(file.name);
    EXPECT_EQ(playlist_files(read_file(both.tracks() / "set.m3u")), names);
    const std::size_t second = std::size_t{c.rate} * 6;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const File& file = files[i];
      SCOPED_TRACE(file.name);
      EXPECT_EQ(lines[i].file, file.name);
      const std::string bytes = read_file(both.tracks() / file.name);
      EXPECT_EQ(lines[i].sha256, sha256_hex(bytes));
      // The header: PCM, 2 channels, the rate, 6 bytes a frame, 24 bits; 1 s lead-in, 1 s tone.
      ASSERT_EQ(bytes.size(), 44 + 2 * second);
      EXPECT_EQ(bytes.substr(0, 4) + bytes.substr(8, 8) + bytes.substr(36, 4), "RIFFWAVEfmt data");
      EXPECT_EQ(le_at(bytes, 4, 4), 36 + 2 * second);
      EXPECT_EQ(le_at(bytes, 20, 2), 1u);
      EXPECT_EQ(le_at(bytes, 22, 2), 2u);
      EXPECT_EQ(le_at(bytes, 24, 4), c.rate);
      EXPECT_EQ(le_at(bytes, 28, 4), c.rate * 6);
      EXPECT_EQ(le_at(bytes, 32, 2), 6u);
      EXPECT_EQ(le_at(bytes, 34, 2), 24u);
      EXPECT_EQ(le_at(bytes, 40, 4), 2 * second);
      // The lead-in is silence, and so is the silence file's tone second.
      EXPECT_EQ(bytes.find_first_not_of('\0', 44),
                file.mode == "S" ? std::string::npos : bytes.find_first_not_of('\0', 44 + second));

      // The tone's RMS is its peak / sqrt(2), the peak the level's share of full scale; a
      // channel without the tone is zero.
      const std::size_t tone = 44 + second;
      const double peak = c.level_percent / 100.0 * 8388352.0;
      for (int channel = 0; channel < 2; ++channel) {
        double sum = 0;
        for (std::size_t n = 0; n < c.rate; ++n) {
          const double v = s24_at(bytes, tone, 2 * n + channel);
          sum += v * v;
        }
        const bool silent = file.mode == "S" || (file.mode == "L" && channel == 1) ||
                            (file.mode == "R" && channel == 0);
        const double rms = std::sqrt(sum / c.rate);
        if (silent) {
          EXPECT_EQ(rms, 0.0) << "channel " << channel;
        } else {
          EXPECT_NEAR(rms, peak / std::sqrt(2.0), 0.5) << "channel " << channel;
        }
      }
      // A quarter cycle in, where that is a whole number of frames: the peak itself.
      const auto cycle_quarters = static_cast<std::uint64_t>(4 * file.hz);
      if (file.mode != "S" && std::uint64_t{c.rate} % cycle_quarters == 0) {
        const std::size_t quarter = c.rate / (4 * static_cast<std::size_t>(file.hz));
        const int channel = file.mode == "R" ? 1 : 0;
        EXPECT_EQ(s24_at(bytes, tone, 2 * quarter + channel), std::lround(peak));
      }
      if (std::string(MPXSET_TEST_PYTHON).empty()) continue;
      const std::vector<std::int32_t> model =
          modelled_second(file.mode, c.level_percent, file.hz, c.rate, scratch);
      ASSERT_EQ(model.size(), std::size_t{2} * c.rate);
      std::size_t differing = 0;
      std::int32_t largest = 0;
      for (std::size_t k = 0; k < model.size(); ++k) {
        const std::int32_t difference = std::abs(s24_at(bytes, tone, k) - model[k]);
        differing += difference != 0;
        largest = std::max(largest, difference);
      }
      // The two sines may round a value within a hair of a half step apart: a step at most,
      // in a few samples.
      EXPECT_LE(largest, 1);
      EXPECT_LE(differing, model.size() / 1000);
    }
    // Each line holds the audio keys in their order, and its level in dBFS.
    const std::size_t first_at = manifest.find("  {");
    const std::string first = manifest.substr(first_at, manifest.find('\n', first_at) - first_at);
    std::vector<std::string> keys;
    const std::regex key("\"([a-z_0-9]+)\": ");
    for (auto it = std::sregex_iterator(first.begin(), first.end(), key);
         it != std::sregex_iterator(); ++it) {
      keys.push_back((*it)[1]);
    }
    EXPECT_EQ(keys, audio_keys);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(first, match, std::regex("\"level_dbfs\": ([^,]+), ")));
    EXPECT_NEAR(std::stod(match[1]), 20.0 * std::log10(c.level_percent / 100.0), 1e-9);
    EXPECT_NE(first.find("\"sample_rate_hz\": " + std::to_string(c.rate) + ","), std::string::npos);
    EXPECT_NE(manifest.find("{\"file\": \"" + files.back().name +
                            "\", \"mode\": \"M\", \"level_percent\": 0, \"level_dbfs\": null, "
                            "\"frequency_hz\": null, "),
              std::string::npos);
  }
}

// The audio set's rate and level are checked before anything is written; --rate belongs to it.
TEST(Mpxset, AudioSetAndLevelRefusals) {
  BothPrograms both;
  install_both(both, small_settings);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {"a rate not in the list",
       {"--set", "proof-audio", "--rate", "22050"},
       "mpxset: error: --rate: '22050' is not one of 44100, 48000, 96000, 192000 (frames per "
       "second)\n"},
      {"a rate that is no number",
       {"--set", "proof-audio", "--rate", "48k"},
       "mpxset: error: --rate: '48k' is not one of 44100, 48000, 96000, 192000 (frames per "
       "second)\n"},
      {"a rate for a multiplex set",
       {"--set", "separation", "--rate", "48000"},
       "mpxset: error: --rate: only the audio set (--set proof-audio) takes a rate; the "
       "multiplex files are 192000 Hz\n"},
      {"a rate for one file",
       {"-m", "L", "-l", "90", "-f", "1000", "--rate", "48000"},
       "mpxset: error: --rate: only the audio set (--set proof-audio) takes a rate; the "
       "multiplex files are 192000 Hz\n"},
      // As for one file.
      {"a set's level out of range",
       {"--set", "proof", "--level", "1000000000.1"},
       "mpxset: error: --level: 1000000000.1 percent is out of range (at most 1e+09 either "
       "way)\n"},
      {"a set's level not a number",
       {"--set", "separation", "--level", "25%"},
       "mpxset: error: --level: '25%' is not a number\n"},
      // No level in dBFS.
      {"the audio set at 0 %",
       {"--set", "proof-audio", "--level", "0"},
       "mpxset: error: --level: 0 percent: the audio set's level is in dBFS and needs a level "
       "above 0 (its silence file is in the set)\n"},
      {"the audio set at a negative level",
       {"--set", "proof-audio", "--level", "-20"},
       "mpxset: error: --level: -20 percent: the audio set's level is in dBFS and needs a level "
       "above 0 (its silence file is in the set)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = run_mpxset(both, c.arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(folder_entries(both.tracks()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace mpx
