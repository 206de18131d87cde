#include "platform/allocator.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tamsindor {

void tuneAllocator() {
#if defined(__GLIBC__)
  // Blocks up to 16 MiB come from the heap rather than fresh mappings: a flush and its load use
  // a few blocks of half a megabyte each, and mapping them afresh every time costs more than
  // the work itself. Freed heap top above 4 MiB goes back to the system: a flush and its load
  // free about that much at the top each time, and faulting it in again at the next switch cost
  // more than both (page faults are dear in a virtual machine). What lies between blocks in use
  // is given back once the program falls quiet (releaseFreeMemory). Two arenas
  // serve every thread, so the load threads do not each keep freed memory of their own, while
  // a day's first load still decodes on several threads at once.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
  mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tamsindor
