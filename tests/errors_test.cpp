// Every refusal and every failure: one line on standard error naming what failed, exit status
// 1, no "Track finished", and no output file left behind (an earlier file stays as it was).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace mpx {
namespace {

namespace fs = std::filesystem;
using testing::Installation;

// Names of the entries in a folder. The error_code form of the iterator does not throw, so a
// missing or unreadable folder gives an empty set.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every refusal has exit status 1, exactly one line on standard error with the program's prefix,
// and no Track finished line on standard output.
void expect_refused(const testing::ProcessResult& result, const std::string& message) {
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "mpxtone: error: " + message + "\n");
  EXPECT_EQ(result.out.find("Track finished"), std::string::npos);
}

TEST(Errors, RefusedBeforeAnyFileIsCreated) {
  struct Case {
    const char* what;
    const char* settings;  // nullptr: no Settings file at all
    std::string answers;
    std::string message;  // "{dir}" stands for the program's folder
  };
  // Worked limits: 3728 seconds of 1152000 bytes is 4294656000, which stays below 2^32 even with
  // 36 more; 3729 seconds is 4295808000 and does not fit. 2147483648 is 2^31, one past the largest
  // signed 32-bit value.
  const Case cases[] = {
      {"no Settings file", nullptr, "M 100 1000",
       "cannot open Settings file '{dir}/Settings': No such file or directory"},
      {"unknown mode letter", "out 1 1 1 0 1", "X 100 1000",
       "mode letter 'X' is not one of M (Mono), L (Left), R (Right), A (Antiphase) or C (Check)"},
      {"infinite level", "out 1 1 1 0 1", "L inf 1000",
       "amplitude entry inf is not a finite number of percent"},
      {"level not a number", "out 1 1 1 0 1", "L -nan 1000",
       "amplitude entry -nan is not a finite number of percent"},
      {"frequency not a number", "out 1 1 1 0 1", "L 50 nan",
       "frequency entry nan is not a number of hertz"},
      {"negative lead-in", "out -3 1 1 0 1", "M 100 1000",
       "Settings field lead_in_seconds is -3: a duration cannot be negative"},
      {"negative tone", "out 1 -1 1 0 1", "M 100 1000",
       "Settings field tone_seconds is -1: a duration cannot be negative"},
      {"duration beyond 32 bits", "out 1 1 2147483648 0 1", "M 100 1000",
       "Settings field lead_out_seconds is 2147483648, which does not fit 32 bits"},
      {"too long for RIFF", "out 2 3725 2 0 1", "M 100 1000",
       "Settings durations add up to 3729 seconds: a WAV file holds at most 3728 seconds of this "
       "format (32-bit RIFF sizes)"},
      {"phase not a number", "out 1 1 1 nan 1", "C",
       "Settings field subcarrier_phase_correction is nan, which is not a finite number"},
      // An empty Settings file would put the file at the root of the file system.
      {"empty Settings", "", "C",
       "Settings field output_directory is missing: the file is empty or blank"},
      {"blank Settings", " \n\t\n", "C",
       "Settings field output_directory is missing: the file is empty or blank"},
      // Missing fields would make an empty file, or remove the difference signal unseen.
      {"no tone duration", "out 1", "M 100 1000",
       "Settings field tone_seconds is missing: the file ends after 2 of its 6 fields"},
      {"no amplitude correction", "out 1 1 1 0", "L 90 1000",
       "Settings field subcarrier_amplitude_correction is missing: the file ends after 5 of its 6 "
       "fields"},
      {"word as duration", "out 1 thirty 1 0 1", "M 100 1000",
       "Settings field tone_seconds is 'thirty', which is not a whole number of seconds"},
      // Typed digits too many for a double are shown as typed, shortened, not as "inf".
      {"level of a million digits", "out 1 1 1 0 1", "L " + std::string(1000000, '9') + " 1000",
       "amplitude entry " + std::string(40, '9') +
           "... (1000000 bytes) percent is out of range (at most 1e+09 either way)"},
      {"output folder missing", "missing 1 1 1 0 1", "R 50 440",
       "cannot create output file 'missing/MPX_R440Hz050dBd24bit.wav': No such file or "
       "directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation installation;
    // Without a Settings case, the installation is made with an empty Settings file, which is then
    // removed.
    testing::install_program(installation, c.settings ? c.settings : "");
    if (!c.settings) fs::remove(installation.dir.path() / "Settings");
    // out exists in every case, so only the reason in the message stops the run; the
    // missing-folder case names a different folder.
    fs::create_directory(installation.dir.path() / "out");
    // Listing the folder before the run lets the check below catch any file left in the program's
    // folder.
    const auto before = listing(installation.dir.path());
    const auto result = testing::run_installed(installation, c.answers);

    std::string message = c.message;
    // "{dir}" is five characters long, hence the 5 passed to replace.
    if (const auto at = message.find("{dir}"); at != std::string::npos) {
      message.replace(at, 5, testing::reported_path(installation.dir.path()));
    }
    expect_refused(result, message);
    EXPECT_EQ(listing(installation.dir.path()), before);
    // out must stay empty: no partial or temporary output file may remain after a refusal.
    EXPECT_TRUE(listing(installation.dir.path() / "out").empty());
  }
}

TEST(Errors, DialogueComesBeforeTheSettingsFileIsOpened) {
  Installation installation;
  testing::install_program(installation, "");
  fs::remove(installation.dir.path() / "Settings");
  // A folder named Settings gives a directory error on open.
  fs::create_directory(installation.dir.path() / "Settings");  // a folder, not a file
  const auto result = testing::run_installed(installation, "L 90 1000");
  // The program joins its folder and "Settings" with a forward slash on every platform.
  expect_refused(result, "cannot open Settings file '" +
                             testing::reported_path(installation.dir.path()) +
                             "/Settings': Is a directory");
  // The confirmed frequency shows that the dialogue finished, while Output to directory never
  // appears, so the Settings file is opened between the two.
  EXPECT_NE(result.out.find("Frequency (rounded to Hz) =>  1000.0 Hz"), std::string::npos);
  EXPECT_EQ(result.out.find("Output to directory"), std::string::npos);
}

TEST(Errors, SettingsThatIsNoRegularFileIsNotRead) {
  struct Case {
    const char* what;
    bool posix_only;  // FIFOs and /dev exist only there
    // make creates the object at the Settings path; an ASSERT inside it returns only from the
    // lambda.
    void (*make)(const fs::path& settings);
    std::string message;  // after "... Settings file '{dir}/Settings'"
  };
  const Case cases[] = {
      // Opening a FIFO would wait for a writer that never comes.
      {"FIFO", true, [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "': a FIFO, not a regular file"},
      // A device that never ends.
      {"link to /dev/zero", true, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "': a device, not a regular file"},
      {"larger than a Settings file can be", false,
       [](const fs::path& p) { testing::write_file(p, "out 1 1 1 0 1" + std::string(70000, ' ')); },
       "' is larger than 65536 bytes, too large for its six fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The FIFO and /dev/zero cases are skipped on Windows; the size case runs everywhere.
    if (c.posix_only && testing::program_under_test().windows) continue;
    Installation installation;
    testing::install_program(installation, "");
    const fs::path settings = installation.dir.path() / "Settings";
    fs::remove(settings);
    c.make(settings);
    fs::create_directory(installation.dir.path() / "out");
    const auto result = testing::run_installed(installation, "C");
    const std::string path = testing::reported_path(installation.dir.path()) + "/Settings";
    // Only the size message starts with a quote followed by a space ("' is larger"); the others
    // start with "': ". That choice picks the message prefix. The size case writes 13 bytes of
    // valid fields plus 70000 spaces, past the 65536-byte cap.
    const bool too_large = c.message.front() == '\'' && c.message[1] == ' ';
    expect_refused(
        result, (too_large ? "Settings file '" : "cannot open Settings file '") + path + c.message);
    EXPECT_TRUE(listing(installation.dir.path() / "out").empty());
  }
}

TEST(Errors, FileSizeLimitKeepsTheEarlierFile) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX file-size limit";
  Installation installation;
  testing::install_program(installation, "out 1 2 1 0 1");
  const fs::path out = installation.dir.path() / "out";
  fs::create_directory(out);
  const fs::path earlier = out / "MPXcalibration.wav";
  const std::string earlier_bytes = "an earlier take, which must survive\n";
  // The earlier file stands for a previous take; a failed run must leave it unchanged.
  testing::write_file(earlier, earlier_bytes);

  // ulimit -f: past 2 MB a write fails (and would raise SIGXFSZ, which ends a program that does
  // not ignore it).
  const auto result = testing::run_process(testing::installed_command(installation), "C",
                                           installation.dir.path(), {.file_size_limit_bytes = 2u << 20});
  // The limit is 2 MiB, or 2097152 bytes. The 1 + 2 + 1 seconds need 4608000 bytes, so the write
  // fails inside the second block (1152044 bytes are already written), and the program must report
  // this as a refusal instead of being ended by SIGXFSZ.
  expect_refused(result, "cannot write output file 'out/MPXcalibration.wav': File too large");
  EXPECT_TRUE(testing::read_file(earlier) == earlier_bytes) << "the earlier file was replaced";
  // Only the earlier name remains: the partly written output is gone, and the earlier file was not
  // replaced.
  EXPECT_EQ(listing(out), std::set<std::string>{"MPXcalibration.wav"});
}

TEST(Errors, UnwritableConsoleReplacesNothing) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX descriptors and /dev/full";
  struct Case {
    const char* what;
    const char* redirection;  // of the program's standard output
    const char* settings;
  };
  const Case cases[] = {
      {"closed standard output", ">&-", "out 0 2 0 0 1"},
      {"standard output on a full device", ">/dev/full", "out 0 2 0 0 1"},
      // No tone seconds, so no counter lines: only the check before the rename finds it.
      {"full device, no tone", ">/dev/full", "out 1 0 1 0 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation installation;
    testing::install_program(installation, c.settings);
    const fs::path out = installation.dir.path() / "out";
    fs::create_directory(out);
    const fs::path earlier = out / "MPXcalibration.wav";
    const std::string earlier_bytes = "an earlier take, which must survive\n";
    testing::write_file(earlier, earlier_bytes);

    // sh -c receives the redirection and "sh" as $0, so the installed command becomes "$@" and
    // runs with standard output closed or pointed at /dev/full.
    std::vector<std::string> command = {"/bin/sh", "-c",
                                        std::string("exec \"$@\" ") + c.redirection, "sh"};
    for (const auto& word : testing::installed_command(installation)) command.push_back(word);
    const auto result = testing::run_process(command, "C", installation.dir.path());
    EXPECT_EQ(result.exit_status, 1);
    // A failed console write is a refusal like any other, and the earlier file must survive it.
    EXPECT_EQ(result.err, "mpxtone: error: cannot write to standard output\n");
    EXPECT_TRUE(testing::read_file(earlier) == earlier_bytes) << "the earlier file was replaced";
    EXPECT_EQ(listing(out), std::set<std::string>{"MPXcalibration.wav"});
  }
}

TEST(Errors, PathTooLongForTheSystem) {
  // Nothing is cut short: the whole name reaches the file system, which refuses it.
  const std::string directory = "out/" + std::string(300, 'd');
  Installation installation;
  testing::install_program(installation, directory + " 0 1 0 0 1");
  fs::create_directory(installation.dir.path() / "out");
  const auto result = testing::run_installed(installation, "C");
  // The directory is echoed in full before the create fails.
  EXPECT_NE(result.out.find("Output to directory = " + directory + "\n"), std::string::npos);
  // Windows has no "name too long": it reports the path as not found.
  const char* reason =
      testing::program_under_test().windows ? "No such file or directory" : "File name too long";
  expect_refused(result,
                 "cannot create output file '" + directory + "/MPXcalibration.wav': " + reason);
  EXPECT_TRUE(listing(installation.dir.path() / "out").empty());
}

TEST(Errors, EndOfInputRunsWithTheDefaults) {
  Installation installation;
  testing::install_program(installation, "out 0 1 0 0 1");
  fs::create_directory(installation.dir.path() / "out");
  // With empty standard input every read fails at once, so the defaults M, 0 percent and 400 Hz
  // choose the file name.
  const auto result = testing::run_installed(installation, "");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("Chose M  1\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(installation.dir.path() / "out" / "MPX_M400Hz000dBd24bit.wav"));
}

TEST(Errors, ReadOnlyOutputFolder) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX permissions";
  Installation installation;
  testing::install_program(installation, "out 0 1 0 0 1");
  const fs::path out = installation.dir.path() / "out";
  fs::create_directory(out);
  // The folder and Settings are opened to every user so an unprivileged run can still reach and
  // read them. out itself has no write bit for anyone.
  fs::permissions(installation.dir.path(), fs::perms(0755));
  fs::permissions(installation.dir.path() / "Settings", fs::perms(0644));
  fs::permissions(out, fs::perms(0555));

  std::vector<std::string> command = testing::installed_command(installation);
  if (geteuid() == 0) {
    // root writes anywhere: run as an ordinary user, as an operator would.
    if (testing::run_process({"setpriv", "--version"}, "", installation.dir.path()).exit_status !=
        0) {
      GTEST_SKIP() << "running as root and setpriv is missing: cannot test a read-only folder";
    }
    command.insert(command.begin(),
                   {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  const auto result = testing::run_process(command, "c", installation.dir.path());
  expect_refused(result, "cannot create output file 'out/MPXcalibration.wav': Permission denied");
  // A refusal at create time leaves nothing in out, not even a temporary file.
  EXPECT_TRUE(listing(out).empty());
}

TEST(Errors, FullDiskKeepsTheEarlierFile) {
  Installation installation;
  testing::install_program(installation, "");
  const fs::path out = installation.dir.path() / "out";
  // The folder is limited to 4 MiB, 4194304 bytes. Where it cannot be mounted, the test is
  // skipped, not failed.
  testing::SizeLimitedFolder limited(out, 4u << 20);
  if (!limited.mounted()) GTEST_SKIP() << limited.skip_reason();

  struct Case {
    const char* what;
    const char* settings;
    const char* payload;
  };
  const Case cases[] = {
      // 2 + 1 + 2 seconds need 5.8 MB: the disk fills during the lead-out.
      {"short file", "out 2 1 2 0 1", "5760000"},
      // Past 2^31 bytes the sizes are shown as the unsigned byte counts they are.
      {"long file", "out 1 1863 1 0 1", "2148480000"},
  };
  // Both cases share the installation and the limited folder; Settings and the earlier file are
  // rewritten each time. In the short case, lead-in and tone reach 3456044 bytes, still under the
  // limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file(installation.dir.path() / "Settings", c.settings);
    const fs::path earlier = out / "MPXcalibration.wav";
    const std::string earlier_bytes = "an earlier take, which must survive\n";
    testing::write_file(earlier, earlier_bytes);

    const auto result = testing::run_installed(installation, "C");
    // Both payload lines come before the failure. For the long case, 1865 seconds give 2148480000,
    // which is past 2^31 = 2147483648, so it must print as an unsigned count.
    for (const std::string label : {"Payload in Bytes = ", "Payload to write = "}) {
      EXPECT_NE(result.out.find(label + c.payload + "\n"), std::string::npos) << result.out;
    }
    expect_refused(result,
                   "cannot write output file 'out/MPXcalibration.wav': No space left on device");
    EXPECT_EQ(testing::read_file(earlier), earlier_bytes);
    EXPECT_EQ(listing(out), std::set<std::string>{"MPXcalibration.wav"});
  }
}

TEST(Errors, InterruptLeavesNoTemporaryFile) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX signals";
  Installation installation;
  const fs::path out = installation.dir.path() / "out";
  // 64 MiB holds the whole 34-second run of 39168000 bytes, so only the interrupt can stop it.
  testing::SizeLimitedFolder limited(out, 64u << 20);
  if (!limited.mounted()) GTEST_SKIP() << limited.skip_reason();
  testing::install_program(installation, "out 2 30 2 0 1");

  // Stop the program as soon as its temporary file appears, then interrupt it there, as Ctrl+C
  // would while it writes.
  testing::ScratchDir io;
  const auto process = testing::start_process(testing::installed_command(installation), "C",
                                              installation.dir.path(), io);
  bool caught = false;
  // Busy polling with no sleep, so the stop comes as soon as any entry appears in out; the first
  // entry seen is taken to be the temporary file.
  for (int poll = 0; poll < 200000 && !caught; ++poll) {
    if (!listing(out).empty()) {
      kill(process.pid, SIGSTOP);
      caught = true;
    }
  }
  // SIGINT is sent while the program is stopped, so it stays pending; SIGCONT lets the program run
  // and take it mid-write.
  if (caught) {
    kill(process.pid, SIGINT);
    kill(process.pid, SIGCONT);
  }
  int signal = 0;
  const auto result = testing::finish_process(process, &signal);
  // If no entry was seen, or the finished file is already there, the run ended before the
  // interrupt and nothing can be checked.
  if (!caught || listing(out) == std::set<std::string>{"MPXcalibration.wav"}) {
    GTEST_SKIP() << "the run finished before it could be interrupted";
  }
  // The program must end by SIGINT itself, not by a normal exit, and its temporary file must be
  // gone.
  EXPECT_EQ(signal, SIGINT);
  EXPECT_EQ(result.out.find("Track finished"), std::string::npos);
  EXPECT_TRUE(listing(out).empty());
}

TEST(Errors, ClosedConsoleLeavesNoTemporaryFile) {
  if (testing::program_under_test().windows) GTEST_SKIP() << "POSIX pipes";
  Installation installation;
  testing::install_program(installation, "out 1 5 1 0 1");
  const fs::path out = installation.dir.path() / "out";
  fs::create_directory(out);
  // The transcript goes into a reader that stops after the banner. The answer is typed only
  // once the reader has gone, so the program's next message, after it has started writing the
  // file, finds nobody listening.
  auto command = testing::installed_command(installation);
  std::string program;
  for (const auto& word : command) program += "'" + word + "' ";
  // The left side waits for the marker file before typing c, so the answer arrives only after head
  // has kept 10 bytes and exited. The marker is made in the working folder, the installation root.
  const std::string pipeline = "(while [ ! -e reader-gone ]; do sleep 0.01; done; echo c) | " +
                               program + "| (head -c 10; touch reader-gone)";
  const auto result =
      testing::run_process({"/bin/sh", "-c", pipeline}, "", installation.dir.path());
  // The reader kept exactly the first 10 bytes of the banner; nothing written after that point
  // reached it.
  EXPECT_EQ(result.out, "  Tavilorq");
  EXPECT_TRUE(listing(out).empty());
}

}  // namespace
}  // namespace mpx
