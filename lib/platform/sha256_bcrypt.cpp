// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/sha256.h"

namespace mpx {

// The hash handle is made from the algorithm handle, so the destructor destroys it before closing
// the provider.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

// NTSTATUS success and informational codes are non-negative; error codes have the sign bit set.
bool succeeded(NTSTATUS status) { return status >= 0; }

// Puts the failing step and BCrypt's status, in hex, into the exception text; snprintf truncates
// rather than overrunning the buffer.
[[noreturn]] void fail(const char* what, NTSTATUS status) {
  char message[96];
  std::snprintf(message, sizeof message, "cannot %s a SHA-256 digest (BCrypt status 0x%08lx)", what,
                static_cast<unsigned long>(status));
  throw std::runtime_error(message);
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  NTSTATUS status =
      BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!succeeded(status)) fail("start", status);
  // The system keeps the hash object's memory itself (Windows 7 and later).
  status = BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0);
  // A throwing constructor never runs the destructor, so the provider opened above is closed here
  // before throwing.
  if (!succeeded(status)) {
    BCryptCloseAlgorithmProvider(state_->algorithm, 0);
    fail("start", status);
  }
}

Sha256::~Sha256() {
  BCryptDestroyHash(state_->hash);
  BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::update(const std::uint8_t* data, std::size_t size) {
  // BCrypt takes at most 4 GiB - 1 bytes a call.
  while (size > 0) {
    // Chunks of 2^30 bytes stay below that limit: 3 GiB of data takes three calls, and a size of 0
    // takes none.
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(size, std::size_t{1} << 30));
    const NTSTATUS status = BCryptHashData(state_->hash, const_cast<PUCHAR>(data), chunk, 0);
    if (!succeeded(status)) fail("compute", status);
    data += chunk;
    size -= chunk;
  }
}

std::string Sha256::finish_hex() {
  std::uint8_t digest[32];
  const NTSTATUS status = BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
  if (!succeeded(status)) fail("finish", status);
  return sha256_hex_text(digest);
}

}  // namespace mpx
