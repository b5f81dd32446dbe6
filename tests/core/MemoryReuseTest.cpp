#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>

#include "core/MemoryReuse.h"

namespace {

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Allocates a block, writes every page of it and frees it again.
void TouchBlock(size_t bytes) {
  std::unique_ptr<char[]> block(new char[bytes]);
  std::memset(block.get(), 1, bytes);
  volatile char sink = block[bytes - 1];
  (void)sink;
}

}  // namespace

// The milling builds and frees meshes, paths and grids of several megabytes one after the
// other; each should land in memory the program already holds, not in fresh pages.
TEST(MemoryReuse, AFreedLargeBlockIsReusedWithoutFreshPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
  mem_KeepFreedBlocks();
  const size_t bytes = 8u << 20;  // 2048 pages of 4 KB
  TouchBlock(bytes);
  const long before = MinorFaults();
  TouchBlock(bytes);
  TouchBlock(bytes);
  EXPECT_LT(MinorFaults() - before, 200);
#endif
}
