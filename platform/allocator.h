#pragma once
namespace tamsindor {

// Every flush and every reload builds and frees a few megabytes of records and JSON. By default
// the C library hands such blocks back to the system after each use and maps large ones afresh,
// which costs more than the work itself; this keeps a bounded amount of freed memory for reuse.
void tuneAllocator();

// Hands the freed memory that the allocator keeps back to the system (after a closed window's
// widgets are gone, say). Costs a walk over the free blocks: not for every event.
void releaseFreeMemory();

}  // namespace tamsindor
