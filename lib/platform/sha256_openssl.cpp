/*
 * Computes SHA-256 through OpenSSL's EVP interface: construction makes and initialises one
 * EVP_MD_CTX, update feeds it, finish_hex finalises it, and destruction frees it; each failure
 * throws.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace mpx {

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr ||
      EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    // The destructor will not run after this throw, so the context is freed here; EVP_MD_CTX_free
    // accepts null.
    EVP_MD_CTX_free(state_->context);
    throw std::runtime_error("cannot start a SHA-256 digest (libcrypto)");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::update(const std::uint8_t* data, std::size_t size) {
  if (EVP_DigestUpdate(state_->context, data, size) != 1) {
    throw std::runtime_error("cannot compute a SHA-256 digest (libcrypto)");
  }
}

std::string Sha256::finish_hex() {
  std::uint8_t digest[32];
  unsigned int length = 0;
  // Any length other than 32 counts as failure, because the hex helper reads exactly 32 bytes.
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1 || length != sizeof digest) {
    throw std::runtime_error("cannot finish a SHA-256 digest (libcrypto)");
  }
  return sha256_hex_text(digest);
}

}  // namespace mpx
