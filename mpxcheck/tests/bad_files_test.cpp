// Files mpxcheck cannot analyse: each must end with exit status 2 and one clear line on stderr.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>

#include "test_support.h"

namespace mpxcheck {

namespace {

struct BadCase {
  std::string name;
  std::string literal_content;                 // written as is when there are no generator options
  std::vector<std::string> generator_options;  // for make_mpx.py
  std::vector<std::string> extra_arguments;    // for mpxcheck, after the file name
  std::string reason;                          // must appear in the message
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

const std::vector<BadCase> bad_cases = {
    // A text file.
    {"text", "This is not a sound file.\n", {}, {}, "not a WAV file"},
    // An empty file.
    {"empty", "", {}, {}, "not a WAV file"},
    // A WAV file cut off in its data chunk.
    {"truncated_data", "", {"--truncate", "0.5"}, {}, "truncated"},
    // A WAV file cut off before its data chunk.
    {"truncated_header", "", {"--truncate", "0.00001"}, {}, "no data chunk"},
    // An RF64 file cut off in its data chunk.
    {"truncated_rf64", "", {"--container", "rf64", "--truncate", "0.7"}, {}, "truncated"},
    // 48 kHz cannot hold the 38 kHz subband.
    {"rate_48khz", "", {"--layout", "plain-tone", "--rate", "48000"}, {}, "48000 Hz is below"},
    // Digital silence (with dither) only.
    {"silence", "", {"--layout", "silence", "--channels", "2"}, {}, "only silence"},
    // One channel is taken as the composite without a look at its spectrum: silence still ends it.
    {"silence_one_channel", "", {"--layout", "silence", "--channels", "1"}, {}, "only silence"},
    // The channel asked for is silent.
    {"silent_channel_asked_for",
     "",
     {"--layout", "silence", "--channels", "2"},
     {"--channel", "2"},
     "channel 2 holds only silence"},
    // The same 1 kHz tone in two channels: no pilot, so no channel can be told to be the
    // composite. (One channel without a pilot, or one asked for, is measured: mpx_power_test.)
    {"two_channels_without_pilot",
     "",
     {"--layout", "plain-tone", "--channels", "2"},
     {},
     "no 19 kHz pilot found in any channel (not a multiplex signal?); give --channel N"},
    // A multiplex file asked about a channel it does not have.
    {"missing_channel", "", {"--mode", "L"}, {"--channel", "3"}, "the file has 2 channels"},
};

class BadFileTest : public ::testing::TestWithParam<BadCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(BadFileTest, RefusedWithExitStatus2) {
  const BadCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const auto file = scratch / (c.name + ".wav");
  if (c.generator_options.empty()) {
    std::ofstream(file, std::ios::binary) << c.literal_content;
  } else {
    if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
    ASSERT_TRUE(make_test_file(file, c.generator_options, scratch));
  }
  std::vector<std::string> arguments = {file.string()};
  arguments.insert(arguments.end(), c.extra_arguments.begin(), c.extra_arguments.end());
  const RunResult run = run_mpxcheck(arguments, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  const std::string prefix = "mpxcheck: error: " + file.string() + ": ";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(bad_cases),
                         [](const auto& info) { return info.param.name; });

TEST(BadFileTest, MissingFileIsNamed) {
  ScratchDir scratch;
  const RunResult run = run_mpxcheck({"absent.wav"}, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "mpxcheck: error: absent.wav: no such file\n");
}

TEST(BadFileTest, UnwritablePlotIsAnError) {
  if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
  ScratchDir scratch;
  const auto file = scratch / "left.wav";
  ASSERT_TRUE(make_test_file(file, {}, scratch));
  const std::string plot = (scratch / "no-such-folder" / "plot.svg").string();
  const RunResult run = run_mpxcheck({file.string(), "--plot", plot}, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "mpxcheck: error: " + plot + ": cannot write the plot: No such file or directory\n");
  // The analysis itself succeeded, so its report comes first.
  EXPECT_NE(run.out.find("\nverdict: pass\n"), std::string::npos) << run.out;
}

// Inputs that exist but cannot be read as a file: the message gives the real reason.
struct UnreadableCase {
  std::string name;
  // Makes the input in `folder` and returns its path, or nothing when this machine cannot make it
  // unreadable (root reads every file whatever its permissions).
  std::function<std::optional<std::filesystem::path>(const ScratchDir& folder)> make;
  std::string reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

const std::vector<UnreadableCase> unreadable_cases = {
    // A folder given as the input.
    {"folder",
     [](const ScratchDir& folder) -> std::optional<std::filesystem::path> {
       std::filesystem::create_directory(folder / "take.wav");
       return folder / "take.wav";
     },
     "a folder, not a WAV file"},
    // A path that runs through a file as if it were a folder.
    {"through_a_file",
     [](const ScratchDir& folder) -> std::optional<std::filesystem::path> {
       std::ofstream(folder / "plain", std::ios::binary) << "x";
       return folder / "plain" / "take.wav";
     },
     "cannot read: Not a directory"},
    // A named pipe: reading it could block for ever.
    {"fifo",
     [](const ScratchDir& folder) -> std::optional<std::filesystem::path> {
       if (mkfifo((folder / "pipe.wav").c_str(), 0600) != 0) return std::nullopt;
       return folder / "pipe.wav";
     },
     "not a regular file (a device, pipe or socket)"},
    // A file without read permission.
    {"no_permission",
     [](const ScratchDir& folder) -> std::optional<std::filesystem::path> {
       const auto file = folder / "locked.wav";
       std::ofstream(file, std::ios::binary) << "RIFF";
       std::filesystem::permissions(file, std::filesystem::perms::none);
       if (std::ifstream(file).is_open()) return std::nullopt;
       return file;
     },
     "cannot read: Permission denied"},
};

class UnreadableFileTest : public ::testing::TestWithParam<UnreadableCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(UnreadableFileTest, GivesTheRealReason) {
  const UnreadableCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const std::optional<std::filesystem::path> file = c.make(scratch);
  if (!file) GTEST_SKIP() << "cannot make an unreadable input here (running as root?)";
  const RunResult run = run_mpxcheck({file->string()}, scratch);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "mpxcheck: error: " + file->string() + ": " + c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnreadableFileTest, ::testing::ValuesIn(unreadable_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// Under a limit on address space (ulimit -v) too small for the analysis, mpxcheck ends with one
// line naming the file and "out of memory", never by a signal (FFTW aborts when its own
// allocations fail). The limits swept run from one too small to start the program to one that
// lets it finish, so the sweep crosses every allocation of the analysis.
TEST(BadFileTest, OutOfMemoryNamesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs far more address space than any limit tried here";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer needs far more address space than any limit tried here";
#endif
#endif
  if (python_exe.empty()) GTEST_SKIP() << "no python3 with numpy to write test files";
  if (mpxcheck_exe.ends_with(".exe"))
    GTEST_SKIP() << "ulimit -v limits the emulator, not the program";
  ScratchDir scratch;
  const auto file = scratch / "left.wav";
  ASSERT_TRUE(make_test_file(file, {}, scratch));
  constexpr int lowest_kib = 8 * 1024;
  // Up to room for a second thread's stack (8 MiB of address space) beside the analysis.
  constexpr int highest_kib = 64 * 1024;
  constexpr int step_kib = 1024;
  int out_of_memory = 0;
  int finished = 0;
  for (int limit = lowest_kib; limit <= highest_kib; limit += step_kib) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    const RunResult run = run_program(
        {"/bin/sh", "-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\" \"$@\"",
         mpxcheck_exe, file.string()},
        scratch);
    if (run.exit_status == 127) continue;  // the loader could not map the libraries: not started
    if (run.exit_status == 2) {
      EXPECT_EQ(run.err, "mpxcheck: error: " + file.string() + ": out of memory\n");
      EXPECT_EQ(run.out, "");
      ++out_of_memory;
    } else {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_NE(run.out.find("\nverdict: pass\n"), std::string::npos) << run.out;
      ++finished;
    }
  }
  EXPECT_GT(out_of_memory, 0) << "no limit was too small: lower lowest_kib";
  EXPECT_GT(finished, 0) << "no limit was large enough: raise highest_kib";
}

}  // namespace mpxcheck
