// What only the Windows program has to get right on its own: Ctrl+C in the console while the
// file is written, and a console window of its own that stays open until Enter. Windows removes no
// file that is still open, so the program must close its temporary file before removing it. (On
// Linux the same is the interrupt test among the errors.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace mpx {
namespace {

namespace fs = std::filesystem;
using testing::Installation;

TEST(WindowsConsole, CtrlCLeavesNoTemporaryFile) {
  if (!testing::program_under_test().windows) GTEST_SKIP() << "a Windows console";
  Installation installation;
  testing::install_program(installation, "out 2 60 2 0 1");
  const fs::path out = installation.dir.path() / "out";
  fs::create_directory(out);

  // Hold the program as soon as its temporary file appears, then press Ctrl+C there: Wine hands
  // SIGINT to a console program as Ctrl+C.
  testing::ScratchDir io;
  const auto process = testing::start_process(testing::installed_command(installation), "C",
                                              installation.dir.path(), io);
  bool caught = false;
  for (int poll = 0; poll < 10000000 && !caught; ++poll) {
    if (!fs::is_empty(out)) {
      kill(process.pid, SIGSTOP);
      caught = true;
    }
  }
  if (caught) {
    kill(process.pid, SIGINT);
    kill(process.pid, SIGCONT);
  }
  const auto result = testing::finish_process(process);
  if (!caught || fs::exists(out / "MPXcalibration.wav")) {
    GTEST_SKIP() << "the run finished before it could be interrupted";
  }
  // The C library ends a program on SIGINT with status 3.
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.out.find("Track finished"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(out));
}

// A process on a terminal of its own (a pseudo-terminal), as a console window is to a program
// started by a double-click: Wine gives a program on a terminal a console that no other Windows
// process shares.
struct TerminalProcess {
  int pid = -1;
  int terminal = -1;  // the controlling side: what the "window" shows and what is typed into it
  std::string shown;
  mutable bool ended = false;

  TerminalProcess() = default;
  TerminalProcess(const TerminalProcess&) = delete;
  TerminalProcess(TerminalProcess&& other) noexcept
      : pid(std::exchange(other.pid, -1)), terminal(std::exchange(other.terminal, -1)) {}
  ~TerminalProcess() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (terminal >= 0) close(terminal);
  }

  // Reads what the program shows until `text` appears or `seconds` pass; true if it appeared.
  // Wine moves the cursor over blanks instead of writing them, so blanks are not compared.
  bool wait_for(std::string text, int seconds) {
    std::erase(text, ' ');
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (shown.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t got = read(terminal, bytes, sizeof bytes);
      if (got <= 0) return false;
      // Wine draws its console with cursor sequences between the characters: keep the text.
      for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] == '\x1b') {
          while (i + 1 < got && !std::isalpha(static_cast<unsigned char>(bytes[i + 1]))) ++i;
          ++i;
        } else if (bytes[i] != '\r' && bytes[i] != ' ') {
          shown.push_back(bytes[i]);
        }
      }
    }
    return true;
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status, or -1 if it did not end within `seconds`.
  int exit_status_within(int seconds) const {
    for (int tick = 0; tick < seconds * 10; ++tick) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(100000);
    }
    return -1;
  }
};

TerminalProcess start_on_terminal(const std::vector<std::string>& command,
                                  const fs::path& working_dir) {
  TerminalProcess process;
  process.terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (process.terminal < 0 || grantpt(process.terminal) != 0 || unlockpt(process.terminal) != 0) {
    return process;
  }
  const std::string terminal_name = ptsname(process.terminal);
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  process.pid = fork();
  if (process.pid == 0) {
    setsid();
    const int own = open(terminal_name.c_str(), O_RDWR);
    if (own < 0 || chdir(working_dir.c_str()) != 0) _exit(127);
    // Keys reach the console as typed (Enter is CR), as they do in a Windows console.
    termios mode{};
    tcgetattr(own, &mode);
    cfmakeraw(&mode);
    tcsetattr(own, TCSANOW, &mode);
    dup2(own, 0);
    dup2(own, 1);
    dup2(own, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return process;
}

TEST(WindowsConsole, OwnConsoleWindowWaitsForEnter) {
  if (!testing::program_under_test().windows) GTEST_SKIP() << "a Windows console";
  Installation installation;
  testing::install_program(installation, "out 0 1 0 0 1");
  fs::create_directory(installation.dir.path() / "out");

  TerminalProcess process =
      start_on_terminal(testing::installed_command(installation), installation.dir.path());
  ASSERT_GT(process.pid, 0) << "no pseudo-terminal";
  ASSERT_TRUE(process.wait_for("C = Check", 60)) << process.shown;
  process.type("C\r");  // a console's Enter key
  ASSERT_TRUE(process.wait_for("Press Enter to close this window.", 60)) << process.shown;
  EXPECT_NE(process.shown.find("Trackfinished"), std::string::npos) << process.shown;
  EXPECT_TRUE(fs::exists(installation.dir.path() / "out" / "MPXcalibration.wav"));
  // Still there: the window stays open until Enter.
  EXPECT_EQ(process.exit_status_within(1), -1);
  process.type("\r");
  EXPECT_EQ(process.exit_status_within(30), 0);
}

}  // namespace
}  // namespace mpx
