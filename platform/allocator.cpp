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
  // is given back once the program falls quiet (releaseFreeMemory). One arena serves every
  // thread: the load threads reuse the gaps the main thread leaves instead of keeping a second
  // heap of their own with its own free memory (about 1 MB resident all day). Measured beside
  // two arenas, a cold load of a heavy week, decoded on several threads at once, and a switch
  // with its reload took the same CPU.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
  mallopt(M_ARENA_MAX, 1);
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tamsindor
