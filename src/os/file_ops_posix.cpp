#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "os/file_ops.h"

namespace mpx::file_ops {
namespace {

// The temporary file being written, for the interrupt handler to remove.
std::atomic<const char*> pending_temporary{nullptr};

extern "C" void remove_pending_and_exit(int signal_number) {
  if (const char* path = pending_temporary.load()) unlink(path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_interrupt_handlers() {
  static const bool installed = [] {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                              // A console reader that goes away (the transcript piped into
                              // `head`, say) ends the run too.
                              SIGPIPE}) {
      std::signal(signal_number, remove_pending_and_exit);
    }
    // Past a file-size limit (ulimit -f) the write fails with EFBIG and the run ends through
    // its error path, instead of the signal ending the program with the temporary file left.
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

}  // namespace

const char* const path_separators = "/\\";

std::string executable_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::u8string text = executable.parent_path().u8string();
  return std::string(text.begin(), text.end());
}

void hold_closed_standard_streams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1) {
      // /dev/null opened for reading: input ends at once, output fails.
      const int opened = open("/dev/null", O_RDONLY);
      if (opened >= 0 && opened != descriptor) close(opened);
    }
  }
}

int process_id() { return static_cast<int>(getpid()); }

int create_exclusive(const std::string& path) {
  return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}

long write_some(int descriptor, const std::uint8_t* data, std::size_t size) {
  return static_cast<long>(::write(descriptor, data, size));
}

int close_file(int descriptor) { return ::close(descriptor); }

bool replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void remove_file(const std::string& path) noexcept { ::unlink(path.c_str()); }

void set_pending(const std::string& path, int) {
  install_interrupt_handlers();
  pending_temporary.store(path.c_str());
}

void clear_pending() noexcept { pending_temporary.store(nullptr); }

}  // namespace mpx::file_ops
