#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

#include "os/file_ops.h"
#include "platform/utf8_path.h"

namespace mpx::file_ops {
namespace {

// The temporary file being written, and the lock file held, for the interrupt handler to remove.
std::atomic<const char*> pending_temporary{nullptr};
std::atomic<const char*> held_lock{nullptr};

extern "C" void remove_pending_and_exit(int signal_number) {
  if (const char* path = pending_temporary.load()) unlink(path);
  if (const char* path = held_lock.load()) unlink(path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_interrupt_handlers() {
  static const bool installed = [] {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                              // A console reader that goes away (the transcript piped into
                              // `head`, say) ends the run too.
                              SIGPIPE}) {
      // A signal ignored when the program started (nohup, a script's background job) stays
      // ignored: whoever started us asked not to be ended by it.
      struct sigaction started_with {};
      if (sigaction(signal_number, nullptr, &started_with) == 0 &&
          started_with.sa_handler == SIG_IGN) {
        continue;
      }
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
  return utf8_from_path(executable.parent_path());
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

void remove_file(const std::string& path) noexcept { ::unlink(path.c_str()); }

void set_pending(const std::string& path, int) {
  install_interrupt_handlers();
  pending_temporary.store(path.c_str());
}

void clear_pending() noexcept { pending_temporary.store(nullptr); }

std::intptr_t lock_exclusive(const std::string& path) {
  install_interrupt_handlers();
  for (;;) {
    const int descriptor = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor < 0) return -1;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno == EWOULDBLOCK ? EAGAIN : errno;
      ::close(descriptor);
      errno = reason;
      return -1;
    }
    // A run that just finished may have removed the file between our open and our lock: the
    // lock is good only on the file that still bears the name.
    struct stat held {
    }, named{};
    if (fstat(descriptor, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return descriptor;
    }
    ::close(descriptor);
  }
}

void hold_lock_path(const std::string& path) { held_lock.store(path.c_str()); }

void unlock_and_remove(std::intptr_t handle, const std::string& path) noexcept {
  held_lock.store(nullptr);
  // Removed while still locked, so no other run can lock the old file and think it alone.
  ::unlink(path.c_str());
  ::close(static_cast<int>(handle));
}

}  // namespace mpx::file_ops
