/*
 * Implements the test helpers: scratch folders that remove themselves (optionally over a tmpfs),
 * whole-file reads and writes, hex text, and running a program with its standard streams
 * redirected to files. start_process forks and execs with standard input from a file or a pipe,
 * and finish_process waits and reads the output files back. run_process pairs the two in a fresh
 * ScratchDir per attempt. program_under_test reads the environment on each call, and the
 * installation helpers copy that executable beside a Settings file and run it from its own folder.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mpx::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::size_t size_limit_bytes) {
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer of a non-const
  // string, and pattern then names the created folder.
  std::string pattern = (fs::temp_directory_path() / "mpx-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // A limit of 0 means no tmpfs; a failed mount is kept as the skip reason, not thrown.
  if (size_limit_bytes != 0) limit_.emplace(path_, size_limit_bytes);
}

ScratchDir::~ScratchDir() {
  // Unmounting first makes remove_all below clear the underlying folder rather than the tmpfs.
  limit_.reset();
  std::error_code ignored;
  // Restore write permission on folders a test made read-only, so everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Every error goes to `ignored`, so the destructor never throws; an unreadable entry is just
    // passed over.
    if (it->is_directory(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // The iterator visits only the contents, so the top folder needs its own call.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::skip_reason() const {
  if (!limit_) return "the scratch folder was not asked to be size-limited";
  return limit_->skip_reason();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Checked after writing, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string hex_bytes(const std::uint8_t* data, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // Example: {0x52, 0x49} gives "52 49"; a count of 0 gives "".
    if (i > 0) text += ' ';
    text += digits[data[i] >> 4];
    text += digits[data[i] & 0x0F];
  }
  return text;
}

SizeLimitedFolder::SizeLimitedFolder(const fs::path& path, std::size_t size_bytes) : path_(path) {
  fs::create_directories(path_);
  const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
  // On failure skip_reason_ becomes non-empty, which is exactly what mounted() tests.
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    skip_reason_ = std::string("cannot mount a size-limited tmpfs here: ") + std::strerror(errno);
  }
}

SizeLimitedFolder::~SizeLimitedFolder() {
  // A lazy detach succeeds even while a file on the tmpfs is still open.
  if (mounted()) umount2(path_.c_str(), MNT_DETACH);
}

RunningProcess start_process(const std::vector<std::string>& command, const std::string& input,
                             const fs::path& working_dir, const ScratchDir& io,
                             const ProcessOptions& options) {
  const fs::path in_path = io.path() / "stdin";
  const fs::path out_path = io.path() / "stdout";
  const fs::path err_path = io.path() / "stderr";
  write_file(in_path, input);
  write_file(out_path, "");  // there from the start, for a test that watches the output
  write_file(err_path, "");
  std::vector<char*> argv;
  // argv is built before the fork, so the child needs no allocation before exec.
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int keyboard[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the executed program; the dup2 copy on descriptor 0
  // loses the flag and stays open.
  if (options.typed_input && pipe2(keyboard, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe to type into " + command.front());
  }

  // Between fork and exec the child makes only system calls.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork to start " + command.front());
  if (pid == 0) {
    const int in = options.typed_input ? keyboard[0] : open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(working_dir.c_str()) != 0) {
      // Any failed setup step ends the child with 127, the same status as a failed exec.
      _exit(127);
    }
    // Started as from an operator's terminal, whatever the test runner ignores (a background
    // job ignores SIGINT): the programs keep a signal ignored at their start.
    for (const int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGXFSZ}) {
      // Ignored dispositions survive exec, so each is reset to default first.
      signal(signal_number, SIG_DFL);
    }
    if (options.interrupt_ignored) signal(SIGINT, SIG_IGN);
    if (options.file_size_limit_bytes != 0) {
      const rlimit file_size{options.file_size_limit_bytes, options.file_size_limit_bytes};
      // Soft and hard limit are equal, so the program cannot raise it; a larger write raises
      // SIGXFSZ, which is at its default and ends the process.
      if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent drops its read end so that closing keyboard[1] later gives the child end of file;
  // without typed input keyboard[1] stays -1.
  if (options.typed_input) close(keyboard[0]);
  return {pid, io.path(), keyboard[1]};
}

void type_input(const RunningProcess& process, std::string_view text) {
  while (!text.empty()) {
    // write may take only part of the text, so the loop resends the rest.
    const ssize_t written = write(process.keyboard, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error("cannot type into the process");
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string unix_line_ends(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb\r" becomes "a\nb\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

namespace {

bool testing_a_windows_program() {
  const char* exe = std::getenv("MPXTONE_EXE");
  return exe != nullptr && fs::path(exe).extension() == ".exe";
}

}  // namespace

ProcessResult finish_process(const RunningProcess& process, int* signal) {
  // Closing the typing end first lets a child that is reading typed input see end of file, so
  // waitpid cannot wait on it forever.
  if (process.keyboard >= 0) close(process.keyboard);
  int status = 0;
  waitpid(process.pid, &status, 0);
  ProcessResult result;
  // A process ended by SIGINT gives exit_status -1 and *signal = SIGINT.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = read_file(process.io_dir / "stdout");
  result.err = read_file(process.io_dir / "stderr");
  if (testing_a_windows_program()) {
    result.out = unix_line_ends(result.out);
    result.err = unix_line_ends(result.err);
  }
  return result;
}

ProcessResult run_process(const std::vector<std::string>& command, const std::string& input,
                          const fs::path& working_dir, const ProcessOptions& options) {
  ProcessResult result;
  // Wine's client now and then loses its connection to the wine server while a program starts
  // or ends ("wine client error:0: recvmsg: Connection reset by peer"), and the program dies
  // without having run. That is Wine's fault, not the program's: such a run is made once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Each attempt gets its own ScratchDir, removed once its output has been copied into result.
    ScratchDir io;
    result = finish_process(start_process(command, input, working_dir, io, options));
    // At most one retry: the second result is returned whatever its error text.
    if (result.err.find("wine client error:") == std::string::npos) break;
  }
  return result;
}

ProgramUnderTest program_under_test() {
  ProgramUnderTest program;
  if (const char* exe = std::getenv("MPXTONE_EXE")) program.executable = exe;
  if (const char* launcher = std::getenv("MPXTONE_LAUNCHER")) program.launcher = launcher;
  program.windows = program.executable.extension() == ".exe";
  if (program.executable.empty()) throw std::runtime_error("MPXTONE_EXE is not set");
  return program;
}

namespace {

void install_into(Installation& installation, const fs::path& program_folder,
                  const std::string& settings_text) {
  const ProgramUnderTest program = program_under_test();
  installation.program = program_folder / program.executable.filename();
  // copy_file throws if the program folder already holds a file of that name.
  fs::copy_file(program.executable, installation.program);
  write_file(program_folder / "Settings", settings_text);
}

}  // namespace

void install_program(Installation& installation, const std::string& settings_text) {
  install_into(installation, installation.dir.path(), settings_text);
}

void install_program_in(Installation& installation, const fs::path& folder,
                        const std::string& settings_text) {
  // `folder` is relative, and create_directories also makes any nested parents.
  fs::create_directories(installation.dir.path() / folder);
  install_into(installation, installation.dir.path() / folder, settings_text);
}

std::vector<std::string> installed_command(const Installation& installation) {
  const ProgramUnderTest program = program_under_test();
  std::vector<std::string> command;
  if (!program.launcher.empty()) command.push_back(program.launcher);
  command.push_back(installation.program.string());
  return command;
}

ProcessResult run_installed(const Installation& installation, const std::string& answers) {
  // The program's own folder is the working folder, as for an operator starting it there.
  return run_process(installed_command(installation), answers, installation.program.parent_path());
}

std::string reported_path(const fs::path& path) {
  if (!program_under_test().windows) return path.string();
  // Example: "/tmp/x/out" becomes "Z:\tmp\x\out".
  std::string text = "Z:" + path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace mpx::testing
