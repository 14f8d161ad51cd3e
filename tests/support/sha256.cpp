#include "support/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace mpx::testing {

// OpenSSL's one-shot digest: the library the whole world checks its files with.
std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1 || length != 32) {
    throw std::runtime_error("libcrypto could not compute a SHA-256 digest");
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

}  // namespace mpx::testing
