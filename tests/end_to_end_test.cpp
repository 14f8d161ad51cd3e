// The built program, started as an operator starts it: from a folder holding it and its Settings
// file, with the answers typed on standard input. Each test checks the whole transcript or the
// whole file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace mpx {
namespace {

namespace fs = std::filesystem;
using testing::Installation;
using testing::sha256_hex;

using testing::block_bytes;
using testing::header_bytes;

// Printed at every start, before the paths; the whole-transcript test expects it byte for byte.
const std::string banner =
    "  Tavilorquenashimbrel Ver 1.01 Jan 2019\n"
    "  ======================================\n\n"
    "This lets you generate LPCM WAV files containing test waveforms.\n"
    "Please read the Help inside the application before first use\n"
    "and check you have the correct details in your Settings file!\n\n";

// The program prints its own folder and then the Settings path, joined with a forward slash;
// reported_path gives the folder in the form the program prints it.
std::string paths_lines(const Installation& installation) {
  const std::string directory = testing::reported_path(installation.dir.path());
  return "Application directory = " + directory + "\nSettings file at " + directory + "/Settings\n";
}

// Takes only the first header_bytes of the file, so the whole header can be compared as one hex
// string.
std::string header_hex(const std::string& file) {
  return testing::hex_bytes(std::string_view(file).substr(0, header_bytes));
}

// Writes the value least significant byte first, as the header stores its sizes: 36 becomes "24 00
// 00 00".
std::string le32_hex(std::uint32_t v) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  return testing::hex_bytes(bytes, 4);
}

// The first size field is the payload plus 36 and the last is the payload itself. The bytes
// between them are fixed, because every run in these tests uses the same output format.
std::string expected_header(std::uint32_t payload) {
  return "52 49 46 46 " + le32_hex(payload + 36) +
         " 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 02 00 00 ee 02 00 00 94 11 00 06 00 18 00 "
         "64 61 74 61 " +
         le32_hex(payload);
}

// Checks the file block by block: silence, identical tone blocks with the given digest, silence.
void expect_file_layout(const std::string& file, int lead_in, int tone, int lead_out,
                        const std::string& tone_digest) {
  // There is one block per second. The 6-second run below has a payload of 6912000 bytes, so
  // block_bytes is 1152000.
  const std::uint32_t payload =
      static_cast<std::uint32_t>((lead_in + tone + lead_out) * block_bytes);
  // ASSERT ends the helper here, so the block checks never slice a file of the wrong size.
  ASSERT_EQ(file.size(), header_bytes + payload);
  EXPECT_EQ(header_hex(file), expected_header(payload));
  const std::string silence(block_bytes, '\0');
  for (int block = 0; block < lead_in + tone + lead_out; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const std::string bytes = file.substr(header_bytes + block * block_bytes, block_bytes);
    // Blocks before lead_in and from lead_in + tone onward are silence; with 2, 3 and 1 those are
    // blocks 0, 1 and 5.
    if (block < lead_in || block >= lead_in + tone) {
      EXPECT_TRUE(bytes == silence);
    } else {
      // Tone blocks are compared by digest, so every tone block must be byte-identical to the
      // others.
      EXPECT_EQ(sha256_hex(bytes), tone_digest);
    }
  }
}

TEST(EndToEnd, WholeTranscriptAndFile) {
  Installation installation;
  // Settings fields in order: output folder out, 2 s lead-in, 3 s tone, 1 s lead-out, phase
  // correction 0.0 and amplitude correction 1.0.
  testing::install_program(installation, "out\n2\n3\n1\n0.0\n1.0\n");
  fs::create_directory(installation.dir.path() / "out");
  // Mono at 100 percent and 1000 Hz, with one answer per line.
  const auto result = testing::run_installed(installation, "M\n100\n1000\n");

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  // unix_line_ends keeps the comparison independent of the platform's line ends. The payload of
  // 6912000 is 6 seconds of 1152000 bytes, and the counter prints one line per tone second: 1, 2,
  // 3.
  EXPECT_EQ(testing::unix_line_ends(result.out),
            banner + paths_lines(installation) +
                "\n\n Choose M = Mono / L = Left / R = Right / A = Antiphase / C = Check\n"
                "Chose M  1\n\n"
                "Enter amplitude [percent modulation] => amplitude = 1.0000 wrt FS\n"
                "Enter frequency in Hz => Frequency (rounded to Hz) =>  1000.0 Hz\n\n"
                "Output to directory = out\n"
                "Subcarrier corrections =>  0.000 phase  1.000 amplitude\n"
                " Set to produce track with test waveform of 3 sec duration\n"
                " preceeded by 2 sec silence and followed by 1 of silence.\n"
                "Payload in Bytes = 6912000\n"
                "\nb\n\nc\n"
                "Outfile file leafname => MPX_M1000Hz100dBd24bit\n"
                " fullname => out/MPX_M1000Hz100dBd24bit.wav\n"
                "Payload to write = 6912000\n"
                "MPX kernel created\n"
                "  1\n  2\n  3\n"
                "Track finished\n");
  const std::string file =
      testing::read_file(installation.dir.path() / "out" / "MPX_M1000Hz100dBd24bit.wav");
  expect_file_layout(file, 2, 3, 1, testing::mono_block_digest);
  // Only the finished file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(installation.dir.path() / "out"),
                          fs::directory_iterator()),
            1);
}

TEST(EndToEnd, EveryModeWritesItsFile) {
  struct Case {
    const char* answers;
    const char* settings;
    const char* file_name;
    std::string tone_digest;
    const char* transcript_tail;
  };
  const Case cases[] = {
      // The calibration signal, with both subcarrier corrections at their neutral values.
      {"C\n", "out 1 2 1 0.0 1.0", "MPXcalibration.wav", testing::calibration_block_digest,
       "Outfile file leafname => MPXcalibration.wav\n fullname => out/MPXcalibration.wav\n"
       "Payload to write = 4608000\nCalibration kernel created\n  1\n  2\nTrack finished\n"},
      // Tone modes: digests of one tone block, confirmed by an independent recomputation of the
      // signal (double precision, same order of operations) outside this program.
      {"l\n100\n1000\n", "out 1 2 1 0.0 1.0", "MPX_L1000Hz100dBd24bit.wav",
       "212109d59e88faba062394f2ef0756222e47e4a34b85bf10467fe720c0b4ebd1",
       "MPX kernel created\n  1\n  2\nTrack finished\n"},
      {"R 50 15000.9", "out 1 2 1 0.05 1.02", "MPX_R15k000Hz050dBd24bit.wav",
       "10ebf6bd263f647fa6cba12e7cc5c3b3a8570f947d260f80221f9202c46003de",
       "MPX kernel created\n  1\n  2\nTrack finished\n"},
      {"A\n29\n400\n", "out 1 2 1 0.0 1.0", "MPX_A400Hz028dBd24bit.wav",
       "e6e599a9db93a313dee1125ff6453c5c9cd439deda698e3f4f3bacc392e4e1c1",
       "MPX kernel created\n  1\n  2\nTrack finished\n"},
  };
  // Each case gets its own installation, so Settings and files from one case never reach the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name);
    Installation installation;
    testing::install_program(installation, c.settings);
    fs::create_directory(installation.dir.path() / "out");
    const auto result = testing::run_installed(installation, c.answers);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    const std::string out = testing::unix_line_ends(result.out);
    const std::string tail = c.transcript_tail;
    // Only the tail is compared. std::min keeps the substr start at zero when the output is
    // shorter than the tail, so a short transcript fails the comparison instead of throwing.
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), tail.size())), tail);
    const std::string file = testing::read_file(installation.dir.path() / "out" / c.file_name);
    // Settings 1 2 1 give four blocks: silence, two tone blocks, silence.
    expect_file_layout(file, 1, 2, 1, c.tone_digest);
  }
}

TEST(EndToEnd, DurationEdges) {
  struct Case {
    const char* what;
    const char* settings;
    int lead_in, tone, lead_out;
    const char* transcript_tail;
  };
  // With no tone the payload is only the silence: 1 + 1 seconds give 2304000 bytes.
  const Case cases[] = {
      // No tone: the kernel is still built and announced, but no block or counter follows.
      {"no tone", "out 1 0 1 0 1", 1, 0, 1,
       "Payload to write = 2304000\nMPX kernel created\nTrack finished\n"},
      // All durations zero: a 44-byte file.
      {"no durations", "out 0 0 0 0 1", 0, 0, 0,
       "Payload to write = 0\nMPX kernel created\nTrack finished\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation installation;
    testing::install_program(installation, c.settings);
    fs::create_directory(installation.dir.path() / "out");
    // Answers separated by spaces work as well as newlines, because the mode, level and frequency
    // are read as whitespace-separated words.
    const auto result = testing::run_installed(installation, "M 100 1000");
    EXPECT_EQ(result.exit_status, 0);
    const std::string out = testing::unix_line_ends(result.out);
    const std::string tail = c.transcript_tail;
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), tail.size())), tail);
    const std::string file =
        testing::read_file(installation.dir.path() / "out" / "MPX_M1000Hz100dBd24bit.wav");
    expect_file_layout(file, c.lead_in, c.tone, c.lead_out, testing::mono_block_digest);
  }
}

TEST(EndToEnd, ReplacesAnEarlierFileOfTheSameName) {
  Installation installation;
  testing::install_program(installation, "out 0 1 0 0 1");
  fs::create_directory(installation.dir.path() / "out");
  const fs::path target = installation.dir.path() / "out" / "MPXcalibration.wav";
  // 5000000 bytes is more than the new file's 44 + 1152000, so any leftover tail of the old file
  // would fail the size check.
  testing::write_file(target, std::string(5000000, 'x'));
  const auto result = testing::run_installed(installation, "c");
  EXPECT_EQ(result.exit_status, 0);
  expect_file_layout(testing::read_file(target), 0, 1, 0, testing::calibration_block_digest);
}

TEST(EndToEnd, LongPathsAreNeverCutShort) {
  // A program folder and an output folder well past 511 characters each.
  Installation installation;
  std::string deep;
  // Six levels, each a slash and 100 letters, add 606 characters. That puts both the program
  // folder and the output folder below it, under out, past 511 characters.
  for (int level = 0; level < 6; ++level) deep += "/" + std::string(100, 'a' + level);
  const fs::path program_dir = installation.dir.path().string() + deep;
  const std::string output_dir = program_dir.string() + "/out" + deep;
  fs::create_directories(output_dir);
  // The program runs from this deep copy, so the path it finds for itself and for Settings is long
  // too.
  const fs::path program = program_dir / testing::program_under_test().executable.filename();
  fs::copy_file(testing::program_under_test().executable, program);
  testing::write_file(program_dir / "Settings", output_dir + " 0 1 0 0 1");

  std::vector<std::string> command = testing::installed_command(installation);
  // Only the last word of the installed command is the program path; the words before it are kept.
  command.back() = program.string();
  // The working folder is the shallow installation root, so only the absolute output_dir in
  // Settings leads to the deep folder.
  const auto result = testing::run_process(command, "c", installation.dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(
      result.out.find("Settings file at " + testing::reported_path(program_dir) + "/Settings\n"),
      std::string::npos);
  EXPECT_NE(result.out.find(" fullname => " + output_dir + "/MPXcalibration.wav\n"),
            std::string::npos);
  // One second of tone and no silence: the 44-byte header plus one block.
  EXPECT_EQ(testing::read_file(output_dir + "/MPXcalibration.wav").size(), 44 + block_bytes);
}

// Each prompt must be on the screen before the program waits for its answer: the answers are
// typed one by one, each only once its prompt has appeared.
TEST(EndToEnd, PromptsAreVisibleBeforeTheProgramWaits) {
  Installation installation;
  const fs::path out = installation.dir.path() / "out";
  testing::install_program(installation, out.string() + " 0 1 0 0 1");
  fs::create_directory(out);
  testing::ScratchDir io;
  // typed_input keeps standard input open, so answers can be sent one at a time with type_input.
  const auto process = testing::start_process(testing::installed_command(installation), "",
                                              installation.dir.path(), io, {.typed_input = true});
  const fs::path transcript = io.path() / "stdout";

  // Each pair holds the text the transcript must end with and the answer typed once it does.
  const std::pair<const char*, const char*> steps[] = {
      {"Antiphase / C = Check\n", "L\n"},
      {"Enter amplitude [percent modulation] => ", "50\n"},
      {"Enter frequency in Hz => ", "1000\n"},
  };
  for (const auto& [prompt, answer] : steps) {
    SCOPED_TRACE(prompt);
    bool shown = false;
    // A prompt counts as shown only when it ends the transcript file, meaning nothing has been
    // printed after it yet. The loop polls every 10 ms.
    for (int wait = 0; wait < 3000 && !shown; ++wait) {  // up to 30 s for a slow emulator
      const std::string screen = testing::unix_line_ends(testing::read_file(transcript));
      shown = screen.size() >= std::string(prompt).size() &&
              screen.compare(screen.size() - std::string(prompt).size(), std::string::npos,
                             prompt) == 0;
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shown) << "the program waits without showing its prompt";
    testing::type_input(process, answer);
  }
  EXPECT_EQ(testing::finish_process(process).exit_status, 0);
  // Answers L, 50 and 1000 give this name, so the file's presence shows that all three answers
  // arrived.
  EXPECT_TRUE(fs::exists(out / "MPX_L1000Hz050dBd24bit.wav"));
}

TEST(EndToEnd, StartedByNameThroughPath) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "a Linux start by name";
  Installation installation;
  testing::install_program(installation, "out 0 1 0 0 1");
  fs::create_directory(installation.dir.path() / "out");
  // The shell finds the program on PATH, so its start path holds no folder at all.
  const auto result = testing::run_process(
      {"/bin/sh", "-c", "PATH=\"$0\" exec mpxtone", installation.dir.path().string()}, "c",
      installation.dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // Even with no folder in its start path, the program must report the installation folder and
  // read its Settings from there.
  EXPECT_NE(result.out.find(paths_lines(installation)), std::string::npos) << result.out;
  EXPECT_TRUE(fs::exists(installation.dir.path() / "out" / "MPXcalibration.wav"));
}

}  // namespace
}  // namespace mpx
