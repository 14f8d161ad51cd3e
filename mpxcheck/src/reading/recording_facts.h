// What identifies a recording on a filed proof: its size, when it was last written and its
// SHA-256, so that the page can be matched with the file it was measured from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace mpxcheck {

struct RecordingFacts {
  std::uint64_t size_bytes = 0;
  std::string modified_utc;  // "2026-12-14T04:11:59Z"
  std::string sha256;        // 64 lower-case hex digits
};

// Reads the whole file once, in blocks (memory does not grow with its length). Throws CheckError
// with the system's reason when it cannot be read.
RecordingFacts recording_facts(const std::filesystem::path& path);

}  // namespace mpxcheck
