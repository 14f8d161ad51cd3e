// The one test-support library of the project, for the tests of every program: scratch
// folders (size-limited where the system lets a test mount a tmpfs), whole files, hex text,
// the known digests, and running a program as an operator would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/sha256.h"

namespace mpx::testing {

// The file layout and the two known one-second blocks, as a reader of the file sees them.
inline constexpr std::size_t header_bytes = 44;
inline constexpr std::size_t block_bytes = 1152000;
inline constexpr const char* mono_block_digest =  // Mono, 100 %, 1000 Hz, no corrections
    "65d8ac146cc0b1a855da0349cfca9d72508c973964539df3fff680330a3952a5";
inline constexpr const char* calibration_block_digest =  // calibration, no corrections
    "d4ee5f0f077e38cef3069a4cea87c579a6732027a45eed19f12afebcb0a875db";

// A small tmpfs mounted on `path` (made if missing) for as long as this lives, so that a test
// that could fill a disk fills only it. Mounting needs root: where it fails, skip_reason() says
// why, and the test skips with it.
class SizeLimitedFolder {
 public:
  SizeLimitedFolder(const std::filesystem::path& path, std::size_t size_bytes);
  ~SizeLimitedFolder();
  SizeLimitedFolder(const SizeLimitedFolder&) = delete;
  SizeLimitedFolder& operator=(const SizeLimitedFolder&) = delete;
  bool mounted() const { return skip_reason_.empty(); }
  const std::string& skip_reason() const { return skip_reason_; }

 private:
  std::filesystem::path path_;
  std::string skip_reason_;
};

// A fresh folder under the system's temporary folder, removed with everything in it. Given a
// size limit, it is a tmpfs of that size where mounting works (see SizeLimitedFolder).
class ScratchDir {
 public:
  explicit ScratchDir(std::size_t size_limit_bytes = 0);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  bool size_limited() const { return limit_ && limit_->mounted(); }
  // Why the folder is not size-limited (empty when it is).
  std::string skip_reason() const;

 private:
  std::filesystem::path path_;
  std::optional<SizeLimitedFolder> limit_;  // declared after path_: unmounted before removal
};

// Whole files; both throw std::runtime_error naming the file when they fail.
std::string read_file(const std::filesystem::path& path);

// Line ends as on Linux: a Windows program writes CR LF to its console in text mode.
std::string unix_line_ends(const std::string& text);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Bytes as lower-case hex pairs separated by blanks: "52 49 46 46".
std::string hex_bytes(const std::uint8_t* data, std::size_t count);
inline std::string hex_bytes(std::string_view bytes) {
  return hex_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

struct ProcessResult {
  int exit_status = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// A started process whose output goes to files until it is collected.
struct RunningProcess {
  int pid = -1;
  std::filesystem::path io_dir;  // standard input, output and error files
  int keyboard = -1;             // with typed input: where the test types (see type_input)
};

// How a started process runs.
struct ProcessOptions {
  std::uint64_t file_size_limit_bytes = 0;  // largest file it may write (ulimit -f); 0: none
  // Standard input is a pipe the test types into while the program runs (type_input), instead
  // of the whole input text given at the start.
  bool typed_input = false;
  // Started with SIGINT ignored, as a shell starts a script's background job.
  bool interrupt_ignored = false;
};

// Starts `command` (argv[0] = command[0], searched on PATH) with `input` on standard input and
// the current folder `working_dir`. A program that cannot be started exits with status 127.
RunningProcess start_process(const std::vector<std::string>& command, const std::string& input,
                             const std::filesystem::path& working_dir, const ScratchDir& io,
                             const ProcessOptions& options = {});

// Types `text` into a process started with typed input.
void type_input(const RunningProcess& process, std::string_view text);

// Waits for the process and collects its output; `signal` receives the signal that ended it.
// Typed input ends first. When the program under test is a Windows program, its CR LF line ends
// read as LF.
ProcessResult finish_process(const RunningProcess& process, int* signal = nullptr);

// start_process then finish_process.
ProcessResult run_process(const std::vector<std::string>& command, const std::string& input,
                          const std::filesystem::path& working_dir,
                          const ProcessOptions& options = {});

// The mpxtone under test: MPXTONE_EXE names it; MPXTONE_LAUNCHER, if set, is a program that
// starts it (an emulator, for a cross-built program).
struct ProgramUnderTest {
  std::filesystem::path executable;
  std::string launcher;
  bool windows = false;  // a .exe: it sees its own path with backslashes
};
ProgramUnderTest program_under_test();

// A folder laid out as an operator has it: the program with a Settings file beside it.
struct Installation {
  ScratchDir dir;
  std::filesystem::path program;  // the copy of the program inside dir
};
void install_program(Installation& installation, const std::string& settings_text);
// The same in `folder`, a folder made inside the installation's temporary folder.
void install_program_in(Installation& installation, const std::filesystem::path& folder,
                        const std::string& settings_text);

// The command that starts the installed program by its full path.
std::vector<std::string> installed_command(const Installation& installation);

// Runs the installed program by its full path, from its own folder, with the operator's answers
// on standard input.
ProcessResult run_installed(const Installation& installation, const std::string& answers);

// The path as the program reports it: native separators for a Windows program under an
// emulator (Z: drive, backslashes), the plain path otherwise.
std::string reported_path(const std::filesystem::path& path);

}  // namespace mpx::testing
