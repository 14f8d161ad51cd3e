#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>

#include "os/file_ops.h"
#include "platform/utf8_path.h"
#include "platform/windows_error.h"

namespace mpx::file_ops {
namespace {

// The temporary file being written, for the interrupt handler to remove.
std::atomic<const wchar_t*> pending_temporary{nullptr};
std::wstring pending_storage;
// Windows removes no file that is still open, so the handler must close it first; whoever takes
// the descriptor from here closes it, so it is never closed twice.
std::atomic<int> pending_descriptor{-1};

extern "C" void remove_pending_and_exit(int signal_number) {
  const int descriptor = pending_descriptor.exchange(-1);
  if (descriptor >= 0) _close(descriptor);
  if (const wchar_t* path = pending_temporary.load()) _wunlink(path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_interrupt_handlers() {
  static const bool installed = [] {
    for (int signal_number : {SIGINT, SIGTERM}) {
      // A signal ignored when the program started stays ignored.
      if (std::signal(signal_number, remove_pending_and_exit) == SIG_IGN) {
        std::signal(signal_number, SIG_IGN);
      }
    }
    return true;
  }();
  (void)installed;
}

std::wstring wide(const std::string& path) { return path_from_utf8(path).wstring(); }

}  // namespace

const char* const path_separators = "\\";

std::string executable_folder() {
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size()) return {};
  buffer.resize(length);
  return utf8_from_path(std::filesystem::path(buffer).parent_path());
}

// A Windows program started without a console stream gets none to take by mistake.
void hold_closed_standard_streams() {}

int process_id() { return _getpid(); }

int create_exclusive(const std::string& path) {
  int descriptor = -1;
  errno = _wsopen_s(&descriptor, wide(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                    _SH_DENYNO, _S_IREAD | _S_IWRITE);
  return descriptor;
}

// One WriteFile call. Not _write: given a disk that takes only part of the bytes, the C library
// (Wine's, at least) reports "Invalid argument" and loses the real reason, which the next call
// gives.
long write_some(int descriptor, const std::uint8_t* data, std::size_t size) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  const auto chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  DWORD written = 0;
  if (WriteFile(handle, data, chunk, &written, nullptr)) return static_cast<long>(written);
  errno = errno_from_windows(GetLastError());
  return -1;
}

// Already closed by the interrupt handler when it is no longer pending.
int close_file(int descriptor) {
  return pending_descriptor.exchange(-1) == descriptor ? _close(descriptor) : 0;
}

void remove_file(const std::string& path) noexcept { _wunlink(wide(path).c_str()); }

void set_pending(const std::string& path, int descriptor) {
  install_interrupt_handlers();
  pending_storage = wide(path);
  pending_temporary.store(pending_storage.c_str());
  pending_descriptor.store(descriptor);
}

void clear_pending() noexcept { pending_temporary.store(nullptr); }

// The file goes when its last handle closes, however the process ends; the lock goes with the
// handle. Another run's open shares it (FILE_SHARE_DELETE), then finds it locked.
std::intptr_t lock_exclusive(const std::string& path) {
  install_interrupt_handlers();
  const HANDLE file =
      CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A file whose removal is pending: the run holding it is just ending.
    const DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED ? EAGAIN : errno_from_windows(error);
    return -1;
  }
  OVERLAPPED whole_file{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &whole_file)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    errno = error == ERROR_LOCK_VIOLATION ? EAGAIN : errno_from_windows(error);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

// Closing the handle removes the file already.
void hold_lock_path(const std::string&) {}

void unlock_and_remove(std::intptr_t handle, const std::string&) noexcept {
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace mpx::file_ops
