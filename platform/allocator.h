#pragma once

#include <cstddef>

namespace tamsindor {

// Every flush and every reload builds and frees a few megabytes of records and JSON. By default
// the C library hands such blocks back to the system after each use and maps large ones afresh,
// which costs more than the work itself; this keeps a bounded amount of freed memory for reuse.
void tuneAllocator();

// Hands the freed memory that the allocator keeps back to the system (after a closed window's
// widgets are gone, say). Costs a walk over the free blocks: not for every event.
void releaseFreeMemory();

// Lets go of the program's and its libraries' read-only pages (code, constants, the symbol
// tables the loader read at start-up) that this process holds mapped. They stay in the system's
// file cache, and a page that is used again is mapped back from there at its next use, so
// nothing the process sees changes; what start-up, a closed window or a finished burst of work
// alone touched no longer counts against the program. Pages the process wrote (relocations,
// data) are never dropped. Returns the bytes of address space released (0 where the system
// offers no way to tell written pages apart). Walks the loaded objects' page tables: for a
// quiet moment, not for every event.
std::size_t releaseMappedProgramPages();

}  // namespace tamsindor
