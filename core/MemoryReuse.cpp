#include "core/MemoryReuse.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void mem_KeepFreedBlocks() {
#if defined(__GLIBC__)
  // Freed heap memory stays with the program for the next structure instead of going back to
  // the system at once.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // Setting the trim threshold fixes the size above which a block gets pages of its own
  // (unmapped when freed, fresh pages again for the next one) at 128 KB: the meshes, paths
  // and grids are larger, so raise it to the largest the library takes.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // One heap for every thread: the workers allocate little, and a heap of their own would
  // take fresh pages for what the main heap already holds free.
  mallopt(M_ARENA_MAX, 1);
#endif
}
