#include "platform/allocator.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#include <algorithm>
#include <cstdint>
#include <span>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__linux__) && defined(__GLIBC__)
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tamsindor {

#if defined(__linux__) && defined(__GLIBC__)
namespace {

struct PageRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

struct ReleaseWalk {
  std::uintptr_t pageSize = 0;
  int pagemap = -1;
  std::uintptr_t vdso = 0;
  std::size_t released = 0;
};

// /proc/self/pagemap: bit 63 says the page is present, bit 62 that it is swapped out (only the
// process's own copies are), bit 61 that it is a file's page (or shared memory) rather than the
// process's own copy. The flags are readable without privileges.
constexpr std::uint64_t kPagePresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kPageSwapped = std::uint64_t{1} << 62;
constexpr std::uint64_t kPageFileOrShared = std::uint64_t{1} << 61;

// Drops the pages of [range) that are the file's own, a run at a time: a page the process holds
// a copy of (written once, as by a debugger's breakpoint or a relocation) ends a run and stays.
void releaseFilePages(ReleaseWalk& walk, PageRange range) {
  constexpr std::size_t kBatch = 512;
  std::uint64_t entries[kBatch];
  std::uintptr_t runStart = range.begin;
  std::uintptr_t page = range.begin;
  const auto endRun = [&](std::uintptr_t runEnd) {
    if (runEnd > runStart && madvise(reinterpret_cast<void*>(runStart), runEnd - runStart, MADV_DONTNEED) == 0)
      walk.released += runEnd - runStart;
  };
  while (page < range.end) {
    const std::size_t count = std::min<std::size_t>(kBatch, (range.end - page) / walk.pageSize);
    const auto offset = static_cast<off_t>(page / walk.pageSize * sizeof(std::uint64_t));
    const ssize_t got = pread(walk.pagemap, entries, count * sizeof(std::uint64_t), offset);
    if (got < static_cast<ssize_t>(sizeof(std::uint64_t))) break;
    const std::size_t read = static_cast<std::size_t>(got) / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < read; ++i, page += walk.pageSize) {
      const bool ownCopy = (entries[i] & kPageSwapped) != 0 ||
                           ((entries[i] & kPagePresent) != 0 && (entries[i] & kPageFileOrShared) == 0);
      if (!ownCopy) continue;
      endRun(page);
      runStart = page + walk.pageSize;
    }
  }
  endRun(std::min(page, range.end));
}

int releaseObjectPages(dl_phdr_info* info, std::size_t, void* data) {
  auto& walk = *static_cast<ReleaseWalk*>(data);
  const auto pagesOf = [&](const ElfW(Phdr)& header) {
    const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
    return PageRange{start & ~(walk.pageSize - 1), (start + header.p_memsz + walk.pageSize - 1) & ~(walk.pageSize - 1)};
  };
  const std::span<const ElfW(Phdr)> headers(info->dlpi_phdr, info->dlpi_phnum);
  for (const ElfW(Phdr)& header : headers) {
    const PageRange range = pagesOf(header);
    if (header.p_type == PT_LOAD && walk.vdso >= range.begin && walk.vdso < range.end) return 0;  // the kernel's own code
  }
  // Only segments the process cannot write to. What the loader wrote into them (text
  // relocations) is the process's own copy, which the page check keeps, as it keeps a written
  // page that a read-only segment shares with a writable one.
  for (const ElfW(Phdr)& header : headers) {
    if (header.p_type == PT_LOAD && (header.p_flags & PF_W) == 0 && header.p_memsz > 0)
      releaseFilePages(walk, pagesOf(header));
  }
  return 0;
}

}  // namespace
#endif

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

std::size_t releaseMappedProgramPages() {
#if defined(__linux__) && defined(__GLIBC__)
  ReleaseWalk walk;
  walk.pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  walk.vdso = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR));
  walk.pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (walk.pagemap < 0) return 0;  // without it, no page the process wrote could be told apart
  // The loader holds its lock through the walk: no library comes or goes under it.
  dl_iterate_phdr(releaseObjectPages, &walk);
  close(walk.pagemap);
  return walk.released;
#else
  return 0;
#endif
}

}  // namespace tamsindor
