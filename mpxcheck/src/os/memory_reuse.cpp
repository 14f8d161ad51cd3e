#include "os/memory_reuse.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mpxcheck {

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Blocks up to 32 MiB (glibc's largest threshold) come from the heap rather than from their
  // own mappings, and the heap's free top is not handed back below 256 MiB.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  // One heap for all threads: the stretches measured side by side take turns with the same freed
  // buffers, instead of each thread mapping a heap of its own (64 MiB of address space each).
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace mpxcheck
