#include "platform/allocator.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tamsindor {

void tuneAllocator() {
#if defined(__GLIBC__)
  // Blocks up to 16 MiB come from the heap rather than fresh mappings, and up to 64 MiB of freed
  // heap stays with the process instead of being returned after every flush.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace tamsindor
