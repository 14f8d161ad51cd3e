/*
 * Gathers what identifies a recording: its last-write time in UTC, truncated to the second, from
 * the filesystem, and then its size and SHA-256 together in one pass over the file in 1 MiB
 * blocks. The counted size is therefore exactly the bytes that were hashed.
 */
#include "reading/recording_facts.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

#include "check_error.h"
#include "platform/sha256.h"
#include "reading/played_set.h"

namespace mpxcheck {

namespace {

constexpr std::size_t digest_block_bytes = 1 << 20;

std::string reason_text(int error_number) {
  return error_number != 0 ? ": " + std::generic_category().message(error_number) : "";
}

}  // namespace

RecordingFacts recording_facts(const std::filesystem::path& path) {
  RecordingFacts facts;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) throw CheckError("cannot read the recording's time: " + error.message());
  const auto written_s =
      std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
  facts.modified_utc = utc_text(written_s.time_since_epoch().count());
  // Cleared first so that reason_text names only an error that this open set; a bare "cannot read"
  // follows when errno stays zero.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CheckError("cannot read the recording for its digest" + reason_text(errno));
  mpx::Sha256 digest;
  std::vector<char> block(digest_block_bytes);
  // The last read usually fails short and sets eof, yet gcount still holds its bytes, which are
  // hashed and counted before the loop ends.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    digest.update(reinterpret_cast<const std::uint8_t*>(block.data()), got);
    facts.size_bytes += got;
  }
  if (in.bad()) throw CheckError("cannot read the recording for its digest" + reason_text(errno));
  facts.sha256 = digest.finish_hex();
  return facts;
}

}  // namespace mpxcheck
