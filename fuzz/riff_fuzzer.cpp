// Feeds arbitrary bytes, as a whole file, to mpxcheck's RIFF/RF64 structure check. Whatever the
// input: every read asked for starts inside the file, the walk ends after at most one read per
// chunk header the file can hold, a file that is not RIFF/RF64 WAVE has no problem reported, and
// a reported problem says what is wrong: a truncated data chunk gives its declared size above
// the bytes that follow.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "reading/riff_check.h"

namespace mpxcheck {
namespace {

using fuzz::require;

// The two numbers of "truncated: the data chunk declares D bytes but only P follow".
void check_truncation(const std::string& problem, std::uint64_t file_bytes) {
  const std::string declares = "declares ";
  const std::string only = "but only ";
  const std::size_t d = problem.find(declares);
  const std::size_t p = problem.find(only);
  require(d != std::string::npos && p != std::string::npos);
  std::uint64_t declared = 0;
  std::uint64_t present = 0;
  const char* end = problem.data() + problem.size();
  require(std::from_chars(problem.data() + d + declares.size(), end, declared).ec == std::errc{});
  require(std::from_chars(problem.data() + p + only.size(), end, present).ec == std::errc{});
  require(declared > present && present <= file_bytes);
}

}  // namespace

}  // namespace mpxcheck

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mpxcheck;
  std::size_t reads = 0;
  const ByteReader read = [&](std::uint64_t offset, std::size_t count) {
    ++reads;
    require(offset <= size);
    const std::size_t available = std::min<std::uint64_t>(count, size - offset);
    return std::vector<unsigned char>(data + offset, data + offset + available);
  };
  const RiffFinding finding = check_riff(read, size);
  require(reads <= 2 + size / 8 * 2);
  if (!finding.is_wave) require(finding.problem.empty());
  if (fuzz::starts_with(finding.problem, "truncated: ")) check_truncation(finding.problem, size);
  require(finding.problem.empty() || fuzz::starts_with(finding.problem, "truncated") ||
          fuzz::starts_with(finding.problem, "malformed: the ds64 chunk") ||
          fuzz::starts_with(finding.problem, "RF64 file without a ds64 chunk"));
  return 0;
}
