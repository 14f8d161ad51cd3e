/*
 * Walks a WAV file's RIFF or RF64 chunk headers, from just after the 12-byte form header to the
 * data chunk. It reads through a ByteReader, so the walk needs no real file. Each chunk header
 * gives a 32-bit size, and an RF64 data chunk takes its size from a ds64 chunk met earlier. The
 * finding carries a problem when the data overruns the file, when ds64 is too short, or when no
 * data chunk is reached.
 */
#include "reading/riff_check.h"

#include <fstream>
#include <optional>
#include <string_view>

namespace mpxcheck {

namespace {

constexpr std::uint32_t unknown_size_32 = 0xFFFFFFFF;
constexpr std::size_t chunk_header_bytes = 8;
constexpr std::size_t riff_header_bytes = 12;
// EBU Tech 3306: the ds64 chunk holds the 64-bit RIFF size, data size and sample count and the
// 32-bit length of a table that may follow.
constexpr std::size_t ds64_data_size_offset = 8;  // after the 64-bit RIFF size
// Three 64-bit sizes (RIFF, data, sample count) and the 32-bit table length make 28 bytes.
constexpr std::size_t ds64_fields_bytes = 8 + 8 + 8 + 4;

// Least significant byte first; for example, bytes 0x10 0x27 give 10000. Callers read only within
// bytes already checked to be there.
std::uint64_t little_endian(const std::vector<unsigned char>& bytes, std::size_t at,
                            std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

std::string_view four_cc(const std::vector<unsigned char>& bytes, std::size_t at) {
  return {reinterpret_cast<const char*>(bytes.data() + at), 4};
}

}  // namespace

RiffFinding check_riff(const ByteReader& read, std::uint64_t file_bytes) {
  RiffFinding finding;
  const std::vector<unsigned char> header = read(0, riff_header_bytes);
  if (header.size() < riff_header_bytes) return finding;
  const std::string_view form = four_cc(header, 0);
  const bool rf64 = form == "RF64";
  if ((form != "RIFF" && !rf64) || four_cc(header, 8) != "WAVE") return finding;
  finding.is_wave = true;

  std::optional<std::uint64_t> ds64_data_bytes;
  std::uint64_t offset = riff_header_bytes;
  // Stops before a header that would end past the file, so a short read below can only come from a
  // read error.
  while (offset + chunk_header_bytes <= file_bytes) {
    const std::vector<unsigned char> chunk = read(offset, chunk_header_bytes);
    if (chunk.size() < chunk_header_bytes) break;
    const std::string_view id = four_cc(chunk, 0);
    const auto size_32 = static_cast<std::uint32_t>(little_endian(chunk, 4, 4));
    std::uint64_t size = size_32;
    const std::uint64_t body = offset + chunk_header_bytes;
    if (id == "ds64") {
      if (size < ds64_fields_bytes) {
        finding.problem = "malformed: the ds64 chunk holds " + std::to_string(size) +
                          " bytes, fewer than the " + std::to_string(ds64_fields_bytes) +
                          " its fields take";
        return finding;
      }
      const std::vector<unsigned char> ds64 = read(body, ds64_data_size_offset + 8);
      // A ds64 cut short leaves the data size unknown, so a later RF64 data chunk with 0xFFFFFFFF
      // reports the missing size.
      if (ds64.size() == ds64_data_size_offset + 8) {
        ds64_data_bytes = little_endian(ds64, ds64_data_size_offset, 8);
      }
    } else if (id == "data") {
      if (rf64 && size_32 == unknown_size_32) {
        if (!ds64_data_bytes) {
          finding.problem = "RF64 file without a ds64 chunk giving the data size";
          return finding;
        }
        size = *ds64_data_bytes;
      } else if (!rf64 && (size_32 == unknown_size_32 || size_32 == 0)) {
        return finding;  // streamed: the data runs to the end of the file
      }
      // Cannot underflow: the loop admitted this header only if it ends within the file, so body
      // is at most file_bytes.
      const std::uint64_t present = file_bytes - body;
      if (size > present) {
        finding.problem = "truncated: the data chunk declares " + std::to_string(size) +
                          " bytes but only " + std::to_string(present) + " follow";
      }
      return finding;
    }
    // For example, a 13-byte chunk at offset 12 puts the next header at 12 + 8 + 13 + 1 = 34.
    offset = body + size + (size & 1);  // chunks are padded to an even length
  }
  finding.problem = "truncated or damaged: no data chunk found";
  return finding;
}

RiffFinding check_riff_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  const std::uint64_t file_bytes = std::filesystem::file_size(path, error);
  // A file that cannot be opened or sized yields a default finding: not a WAV, with no problem.
  if (!in || error) return {};
  const ByteReader read = [&in](std::uint64_t offset, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // A read that hit the end leaves eof set and would fail every later seek; clearing it first
    // lets each call work.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  };
  return check_riff(read, file_bytes);
}

}  // namespace mpxcheck
