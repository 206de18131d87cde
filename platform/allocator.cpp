#include "platform/allocator.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tamsindor {

void tuneAllocator() {
#if defined(__GLIBC__)
  // Blocks up to 16 MiB come from the heap rather than fresh mappings, and up to 8 MiB of freed
  // heap top stays with the process instead of being returned after every flush: a flush and
  // its load free a few MiB each time, and faulting them in again would cost each flush more
  // than its work. What stays is given back once the program falls quiet (releaseFreeMemory).
  // Two arenas serve every thread, so the load threads do not each keep freed memory of their
  // own.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
  mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tamsindor
