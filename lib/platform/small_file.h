// A small file read whole, with a bound: a Settings file, a set file, a manifest. Each program
// words its own messages from what happened, so the reader never throws for a file's fault.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace mpx {

enum class SmallFileOutcome {
  read,         // `text` holds the whole file
  not_regular,  // the path names a folder, a FIFO, a device or a socket (see `type`)
  cannot_open,  // see `reason`
  cannot_read,  // see `reason`
  too_large,    // the file holds more than limit_bytes
};

struct SmallFile {
  SmallFileOutcome outcome = SmallFileOutcome::read;
  std::string text;  // what was read: at most limit_bytes + 1 bytes
  std::filesystem::file_type type = std::filesystem::file_type::regular;  // what the path is
  int reason = 0;  // the system's errno for a file that cannot be opened or read; 0 if none
};

// How line ends are read: as stored, or converted as the system's text files are (CR LF becomes
// LF on Windows; nothing changes elsewhere).
enum class LineEnds { as_stored, system_text };

// Reads the file at `path`, at most limit_bytes of it. The path is looked at before it is
// opened: opening a FIFO would wait for a writer, and a device such as /dev/zero never ends.
SmallFile read_small_file(const std::filesystem::path& path, std::size_t limit_bytes,
                          LineEnds line_ends = LineEnds::as_stored);

}  // namespace mpx
