/*
 * Marks the 2 MiB-aligned middle of a buffer for transparent huge pages on Linux.
 */
#include "os/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace mpxcheck {

void advise_huge_pages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge_page_bytes = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // The start is rounded up and the end down: a 6,000,000-byte buffer at 0x1FF000 gives 0x200000
  // to 0x600000, which is two whole pages.
  const std::uintptr_t first = (start + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  const std::uintptr_t end = (start + bytes) & ~(huge_page_bytes - 1);
  if (end > first) {
    // Advice only: a refusal changes nothing but the speed.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace mpxcheck
