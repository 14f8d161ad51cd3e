/*
 * Computes SHA-256 over a stream of bytes. update gathers the input into 64-byte blocks, keeping a
 * partial block in pending_, and passes whole blocks to compress; finish_hex pads what is left,
 * compresses it and prints the eight state words as hex. compress runs each block either through a
 * portable C++ round loop or, on x86-64 builds with GCC or Clang whose processor reports the
 * needed features, through the processor's SHA instructions. Both read and write the eight state
 * words in the same order, and the choice is fixed when the object is constructed.
 */
#include "set/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Only these builds compile the instruction path and its feature check; any other build uses only
// the portable loop.
#define MPX_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace mpx {
namespace {

// One constant per round, shared by both paths; the instruction path loads them four at a time.
constexpr std::uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Every call uses a shift between 2 and 25, so neither shift reaches 32.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Each 64-byte block is read as sixteen big-endian words, expanded to sixty-four, run through
// sixty-four rounds on eight working words, and added back into the state; blocks is a count of
// blocks, not bytes.
void compress_portable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
      w[t] = (std::uint32_t{data[4 * t]} << 24) | (std::uint32_t{data[4 * t + 1]} << 16) |
             (std::uint32_t{data[4 * t + 2]} << 8) | std::uint32_t{data[4 * t + 3]};
    }
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                               round_constants[t] + w[t];
      const std::uint32_t t2 =
          (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#if defined(MPX_SHA_INSTRUCTIONS)
// The x86 SHA extensions keep the eight working words as ABEF and CDGH in two registers and do
// two rounds per instruction.
__attribute__((target("sha,sse4.1"))) void compress_sha_instructions(std::uint32_t* state,
                                                                     const std::uint8_t* data,
                                                                     std::size_t blocks) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // The state's eight words are rearranged into the ABEF and CDGH registers the instructions
  // expect, and the mirror steps at the end restore the order the portable path uses.
  __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  __m128i cdgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, cdgh, 8);
  cdgh = _mm_blend_epi16(cdgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    // Kept so the block's result can be added back into the state, as the portable loop does.
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i w[4];  // the message schedule, four words at a time, W[4i .. 4i+3] in w[i % 4]
    for (int i = 0; i < 16; ++i) {
      if (i < 4) {
        w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                                byte_swap);
      } else {
        // From i = 4 on, each group of four schedule words is made from earlier groups,
        // overwriting the group no longer needed.
        __m128i next = _mm_sha256msg1_epu32(w[i & 3], w[(i - 3) & 3]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(i - 1) & 3], w[(i - 2) & 3], 4));
        w[i & 3] = _mm_sha256msg2_epu32(next, w[(i - 1) & 3]);
      }
      __m128i message = _mm_add_epi32(
          w[i & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(round_constants + 4 * i)));
      // Each sha256rnds2 does two rounds from the low half of `message`; the shuffle moves the
      // high half down for the next two, so each pass does four rounds and sixteen passes do
      // sixty-four.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool has_sha_instructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Both feature queries must succeed; if either cannot be made, the portable path is used.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3_and_sse41 = (ecx & (1u << 9)) && (ecx & (1u << 19));
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return ssse3_and_sse41 && (ebx & (1u << 29));
}
#endif

bool processor_has_sha_instructions() {
#if defined(MPX_SHA_INSTRUCTIONS)
  // Queried once, on the first call; every later Sha256 reuses the answer.
  static const bool present = has_sha_instructions();
  return present;
#else
  return false;
#endif
}

}  // namespace

// The instructions are used only when asked for and present, so asking for them on a processor
// without them falls back to the portable path.
Sha256::Sha256(bool processor_instructions)
    : processor_instructions_(processor_instructions && processor_has_sha_instructions()) {}

void Sha256::compress(const std::uint8_t* data, std::size_t blocks) {
#if defined(MPX_SHA_INSTRUCTIONS)
  if (processor_instructions_) return compress_sha_instructions(state_.data(), data, blocks);
#endif
  compress_portable(state_.data(), data, blocks);
}

// A partial block is topped up first: with 10 bytes pending and 100 given, 54 complete a block
// that is compressed, no whole block remains in the other 46, and those 46 become the new pending
// bytes.
void Sha256::update(const std::uint8_t* data, std::size_t size) {
  total_bytes_ += size;
  if (pending_bytes_ > 0) {
    const std::size_t taken = std::min(size, pending_.size() - pending_bytes_);
    std::memcpy(pending_.data() + pending_bytes_, data, taken);
    pending_bytes_ += taken;
    data += taken;
    size -= taken;
    // Input too short to complete the pending block is kept and nothing is compressed.
    if (pending_bytes_ < pending_.size()) return;
    compress(pending_.data(), 1);
    pending_bytes_ = 0;
  }
  const std::size_t blocks = size / 64;
  if (blocks > 0) compress(data, blocks);
  data += blocks * 64;
  size -= blocks * 64;
  std::memcpy(pending_.data(), data, size);
  pending_bytes_ = size;
}

std::string Sha256::finish_hex() {
  // The length is counted in bits over every update.
  const std::uint64_t bit_length = total_bytes_ * 8;
  std::uint8_t tail[128] = {};
  std::memcpy(tail, pending_.data(), pending_bytes_);
  // pending_bytes_ is always under 64, so this byte and the eight length bytes fit within the
  // 128-byte tail.
  tail[pending_bytes_] = 0x80;
  // The 0x80 byte and the 8-byte length need 9 bytes after the data: 55 pending bytes fit one
  // block, 56 need two.
  const std::size_t tail_bytes = pending_bytes_ + 9 <= 64 ? 64 : 128;
  for (int i = 0; i < 8; ++i) {
    // The bit length goes big-endian into the last eight bytes of the padded tail.
    tail[tail_bytes - 1 - i] = static_cast<std::uint8_t>(bit_length >> (8 * i));
  }
  compress(tail, tail_bytes / 64);

  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint32_t word : state_) {
    // Each word gives eight hex digits, most significant first, so the eight words give 64.
    for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(digits[(word >> shift) & 0xF]);
  }
  return hex;
}

}  // namespace mpx
