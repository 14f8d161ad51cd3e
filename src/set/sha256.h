// SHA-256 (FIPS 180-4) of a byte stream, for the set manifest: an analyser pairs a recording
// with the file that was played by it. Uses the processor's SHA instructions where it has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mpx {

class Sha256 {
 public:
  // `processor_instructions` false keeps to plain C++ even where the SHA instructions exist (for
  // the tests, which check both ways against an independent implementation).
  explicit Sha256(bool processor_instructions = true);

  void update(const std::uint8_t* data, std::size_t size);
  // The digest as 64 lower-case hex digits. Call once, after the last update.
  std::string finish_hex();

 private:
  void compress(const std::uint8_t* data, std::size_t blocks);

  std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_bytes_ = 0;
  std::uint64_t total_bytes_ = 0;
  bool processor_instructions_ = true;
};

}  // namespace mpx
