// The system calls the program makes on files, one implementation per system
// (file_ops_posix.cpp, file_ops_win32.cpp; the build compiles one). A call that fails returns -1
// or false with errno set, so that every message gives the reason in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mpx::file_ops {

// The characters that separate the folders of a path typed on this system.
extern const char* const path_separators;

// The folder holding the running program, as UTF-8 (empty if the system cannot tell).
std::string executable_folder();

// A standard stream the program was started without (`mpxtone >&-`) would be taken by the next
// file opened, and the console text would go into it: each one is held by a descriptor on which
// reading ends at once and writing fails.
void hold_closed_standard_streams();

int process_id();

// Opens a new file for writing that must not exist yet; -1 on failure.
int create_exclusive(const std::string& path);
// One write: the bytes taken, or -1 on failure.
long write_some(int descriptor, const std::uint8_t* data, std::size_t size);
// The descriptor of standard output.
inline constexpr int standard_output = 1;
// Writes all bytes, again after an interrupted or partial write: 0 when done, else the errno
// reason (ENOSPC for a write that took nothing, EPIPE for a reader that went away).
int write_all(int descriptor, const std::uint8_t* data, std::size_t size);
// Closes a file from create_exclusive; -1 on failure.
int close_file(int descriptor);
void remove_file(const std::string& path) noexcept;

// The temporary file an interrupt (Ctrl+C, a closed console) removes before the program ends.
// The handlers are installed by the first call; `path` must live until clear_pending().
void set_pending(const std::string& path, int descriptor);
void clear_pending() noexcept;

// An advisory lock of the whole run on the file `path` (created if missing), which the system
// drops when the process ends however it ends (flock, LockFileEx). Returns a handle, or -1 with
// errno EAGAIN when another process holds it, another errno when the file cannot be opened.
std::intptr_t lock_exclusive(const std::string& path);
// The lock file an interrupt removes too; `path` must live until unlock_and_remove().
void hold_lock_path(const std::string& path);
// Removes the lock file and lets the lock go.
void unlock_and_remove(std::intptr_t handle, const std::string& path) noexcept;

}  // namespace mpx::file_ops
