/*
 * Checks div_WriteFileAtomic, which returns false on success and true on failure. Afterwards the
 * target holds either the whole new contents or its previous contents, and no extra file is left
 * beside it. A process file-size limit is used to force a short write.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileIO.h"
#include "tests/support/FileLimit.h"
#include "tests/support/TestSupport.h"

namespace {

// Counts the directory's entries without recursing; the tests use it to show that a write left no
// temporary file next to the target.
size_t FilesIn(const std::filesystem::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicWrite, ReplacesTheFileWhole) {
  testsupport::TempDir tmp;
  const std::string path = tmp.File("a.bin");
  testsupport::WriteText(path, "old contents that are longer");
  ASSERT_FALSE(div_WriteFileAtomic(path, "new", 3));
  EXPECT_EQ(testsupport::ReadText(path), "new");
  EXPECT_EQ(FilesIn(tmp.path()), 1u);  // no temporary left behind
}

TEST(AtomicWrite, ShortWriteFailsAndKeepsThePreviousFile) {
  testsupport::TempDir tmp;
  const std::string path = tmp.File("a.bin");
  testsupport::WriteText(path, "previous");
  const std::vector<char> big(100000, 'x');
  bool failed;
  {
    // The limit is scoped so it is lifted before the file is read back. 4096 bytes is well below
    // the 100000 being written, so the write must fail partway through.
    testsupport::FileSizeLimit limit(4096);
    failed = div_WriteFileAtomic(path, big.data(), big.size());
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(testsupport::ReadText(path), "previous");
  EXPECT_EQ(FilesIn(tmp.path()), 1u);
}

TEST(AtomicWrite, MissingFolderOrFolderTargetFails) {
  testsupport::TempDir tmp;
  EXPECT_TRUE(div_WriteFileAtomic(tmp.File("no/such/dir/a.bin"), "x", 1));
  std::filesystem::create_directory(tmp.File("dir"));
  EXPECT_TRUE(div_WriteFileAtomic(tmp.File("dir"), "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.File("dir")));
  // Only the "dir" folder remains, so neither failed call left a file or a temporary behind.
  EXPECT_EQ(FilesIn(tmp.path()), 1u);
  EXPECT_TRUE(div_WriteFileAtomic("", "x", 1));
}

TEST(AtomicWrite, LongestFileNameStillWorks) {
  testsupport::TempDir tmp;
  // 255 characters is the common maximum for a single path component; a name of that length must
  // still be written atomically.
  const std::string path = tmp.File(std::string(255, 'n'));
  ASSERT_FALSE(div_WriteFileAtomic(path, "abc", 3));
  EXPECT_EQ(testsupport::ReadText(path), "abc");
  EXPECT_EQ(FilesIn(tmp.path()), 1u);
}

}  // namespace
