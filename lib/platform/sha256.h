// SHA-256 (FIPS 180-4) of a byte stream: mpxset's manifest records each file's, so that a
// recording can be paired with the file that was played; mpxcheck's proof page gives the
// recording's own. Computed by the system's maintained library, which uses
// the processor's SHA instructions where it has them: libcrypto (OpenSSL's EVP interface) on
// Linux, BCrypt (Cryptography API: Next Generation) on Windows. The build compiles one of
// sha256_openssl.cpp and sha256_bcrypt.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mpx {

class Sha256 {
 public:
  // Throws std::runtime_error when the library cannot start a digest (it has no SHA-256, no
  // memory).
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const std::uint8_t* data, std::size_t size);
  // The digest as 64 lower-case hex digits. Call once, after the last update.
  std::string finish_hex();

 private:
  struct State;  // the library's digest context
  std::unique_ptr<State> state_;
};

// The 32 digest bytes as 64 lower-case hex digits.
inline std::string sha256_hex_text(const std::uint8_t (&digest)[32]) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

}  // namespace mpx
