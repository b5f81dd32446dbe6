// The streaming writer and sets of files: what the commands and the desktop rely on when a
// write fails, is cancelled or the process is ended by a signal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "core/FileIO.h"
#include "tests/support/FileLimit.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::WriteText;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.insert(e.path().filename().string());
  return n;
}

TEST(AtomicFile, StreamsPatchesAndKeepsPermissions) {
  testsupport::TempDir tmp;
  const std::string path = tmp.File("a.bin");
  WriteText(path, "old");
  chmod(path.c_str(), 0640);
  AtomicFile f;
  ASSERT_TRUE(f.Open(path));
  std::string big(200000, 'b');
  EXPECT_TRUE(f.Write("head"));
  EXPECT_TRUE(f.Write(big));
  EXPECT_TRUE(f.WriteAt(0, "HE", 2));
  EXPECT_EQ(ReadText(path), "old");  // nothing visible before the commit
  ASSERT_TRUE(f.Commit()) << f.Error();
  EXPECT_EQ(ReadText(path), "HEad" + big);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(tmp.path()), (std::set<std::string>{"a.bin"}));
}

TEST(AtomicFile, RefusesWhatMustNotBeReplaced) {
  testsupport::TempDir tmp;
  fs::create_directories(tmp.File("dir"));
  WriteText(tmp.File("ro"), "ro");
  chmod(tmp.File("ro").c_str(), 0444);
  ASSERT_EQ(mkfifo(tmp.File("fifo").c_str(), 0600), 0);
  const std::pair<std::string, const char*> cases[] = {{"dir", "folder"},
                                                       {"ro", "read-only"},
                                                       {"fifo", "not a regular file"},
                                                       {"missing/x", "does not exist"}};
  for (const auto& [name, why] : cases) {
    AtomicFile f;
    EXPECT_FALSE(f.Open(tmp.File(name))) << name;
    EXPECT_NE(f.Error().find(why), std::string::npos) << f.Error();
    EXPECT_NE(f.Error().find(name), std::string::npos) << f.Error();
    EXPECT_NE(div_WhyNotWritable(tmp.File(name)), "") << name;
  }
  EXPECT_EQ(ReadText(tmp.File("ro")), "ro");
  EXPECT_EQ(Names(tmp.path()), (std::set<std::string>{"dir", "ro", "fifo"}));
}

TEST(AtomicFile, FollowsLinksIncludingDanglingOnes) {
  testsupport::TempDir tmp;
  fs::create_directories(tmp.File("sub"));
  WriteText(tmp.File("sub/real"), "old");
  ASSERT_EQ(symlink("sub/real", tmp.File("link").c_str()), 0);
  ASSERT_EQ(symlink("sub/new", tmp.File("dangling").c_str()), 0);
  EXPECT_FALSE(div_WriteFileAtomic(tmp.File("link"), "new", 3));
  EXPECT_FALSE(div_WriteFileAtomic(tmp.File("dangling"), "made", 4));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tmp.File("link"))));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tmp.File("dangling"))));
  EXPECT_EQ(ReadText(tmp.File("sub/real")), "new");
  EXPECT_EQ(ReadText(tmp.File("sub/new")), "made");
  EXPECT_EQ(Names(tmp.File("sub")), (std::set<std::string>{"real", "new"}));
}

TEST(AtomicFile, FullDiskFailsWithTheSystemsReason) {
  testsupport::TempDir tmp;
  const std::string path = tmp.File("a.bin");
  WriteText(path, "previous");
  std::string error;
  {
    testsupport::FileSizeLimit limit(1000);
    const std::string big(100000, 'x');
    EXPECT_TRUE(div_WriteFileAtomic(path, big.data(), big.size(), &error));
  }
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_NE(error.find("a.bin"), std::string::npos) << error;
  EXPECT_EQ(div_LastWriteError(), error);
  EXPECT_EQ(ReadText(path), "previous");
  EXPECT_EQ(Names(tmp.path()), (std::set<std::string>{"a.bin"}));
}

// A set is put in place whole or not at all: a failed member, or a cancel before the
// renames, leaves every old file as it was.
TEST(AtomicFile, SetsAreAllOrNothing) {
  testsupport::TempDir tmp;
  const std::string names[] = {tmp.File("s1"), tmp.File("s2"), tmp.File("s3")};
  for (const std::string& n : names) WriteText(n, "old");
  auto attempt = [&](int failing) {
    std::vector<std::unique_ptr<AtomicFile>> files;
    std::vector<AtomicFile*> all;
    for (int i = 0; i < 3; ++i) {
      files.push_back(std::make_unique<AtomicFile>());
      EXPECT_TRUE(files.back()->Open(names[i]));
      files.back()->Write("new");
      if (i == failing) files.back()->Fail("a value out of range");
      all.push_back(files.back().get());
    }
    std::string error;
    const bool ok = div_CommitAll(all, &error);
    if (!ok) {
      EXPECT_FALSE(error.empty());
    }
    return ok;
  };
  EXPECT_FALSE(attempt(2));
  for (const std::string& n : names) EXPECT_EQ(ReadText(n), "old");
  div_SetCancelCheck([] { return true; });
  EXPECT_FALSE(attempt(-1));
  div_SetCancelCheck(nullptr);
  for (const std::string& n : names) EXPECT_EQ(ReadText(n), "old");
  EXPECT_TRUE(attempt(-1));
  for (const std::string& n : names) EXPECT_EQ(ReadText(n), "new");
  EXPECT_EQ(Names(tmp.path()), (std::set<std::string>{"s1", "s2", "s3"}));
}

// What a signal handler calls before the process ends: every live temporary goes.
TEST(AtomicFile, LiveTemporariesCanBeRemovedAtOnce) {
  testsupport::TempDir tmp;
  AtomicFile a, b;
  ASSERT_TRUE(a.Open(tmp.File("a")));
  ASSERT_TRUE(b.Open(tmp.File("b")));
  EXPECT_EQ(Names(tmp.path()).size(), 2u);
  div_RemoveTemporaries();
  EXPECT_TRUE(Names(tmp.path()).empty());
  EXPECT_FALSE(a.Commit());
  EXPECT_FALSE(fs::exists(tmp.File("a")));
}

}  // namespace
