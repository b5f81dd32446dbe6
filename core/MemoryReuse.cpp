#include "core/MemoryReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void mem_KeepFreedBlocks() {
#if defined(__GLIBC__)
  // Large blocks come from the heap and stay there once freed, for the next structure to use;
  // the peak stays what the largest calculation needs at once.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}
