// The streaming writer and sets of files: what the commands and the desktop rely on when a
// write fails, is cancelled or the process is ended by a signal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

namespace {

// Writes `text` into a set of files opened on `names`, each closed as it is finished (as the
// post processor does), and commits them with `remove`.
bool CommitSet(const std::vector<std::string>& names, const std::string& text,
               const std::vector<std::string>& remove, std::string* error) {
  std::vector<std::unique_ptr<AtomicFile>> files;
  std::vector<AtomicFile*> all;
  for (const std::string& n : names) {
    files.push_back(std::make_unique<AtomicFile>());
    if (!files.back()->Open(n) || !files.back()->Write(text + " " + n) || !files.back()->Close())
      return false;
    all.push_back(files.back().get());
  }
  return div_CommitAll(all, error, remove);
}

// Where the file system has no hard links (FAT, exFAT), the old contents are kept by copies:
// a rename failing in the middle of the set still gives every file back its old contents,
// and an earlier set's extra members come back too. Neither a link nor a copy: no change.
TEST(AtomicFile, SetWithoutHardLinksLosesNoFileWhenARenameFails) {
  testsupport::TempDir tmp;
  const std::vector<std::string> names = {tmp.File("p [1].NC"), tmp.File("p [2].NC"),
                                          tmp.File("p [3].NC")};
  const std::vector<std::string> extra = {tmp.File("p [4].NC"), tmp.File("p [5].NC")};
  for (const std::string& n : names) WriteText(n, "old " + n);
  for (const std::string& n : extra) WriteText(n, "old " + n);
  const std::set<std::string> before = Names(tmp.path());

  for (int failAt : {0, 1, 2}) {
    div_InjectLinkFailures(1000);
    div_InjectRenameFailure(failAt);
    std::string error;
    EXPECT_FALSE(CommitSet(names, "new", extra, &error)) << failAt;
    div_InjectRenameFailure(-1);
    div_InjectLinkFailures(0);
    EXPECT_NE(error.find("cannot write '" + names[failAt] + "'"), std::string::npos) << error;
    for (const std::string& n : names) EXPECT_EQ(ReadText(n), "old " + n) << failAt;
    for (const std::string& n : extra) EXPECT_EQ(ReadText(n), "old " + n) << failAt;
    EXPECT_EQ(Names(tmp.path()), before) << failAt;
  }

  // A folder that takes no new file: the copy cannot be made, so nothing is replaced.
  div_InjectLinkFailures(1000);
  chmod(names[0].c_str(), 0200);  // unreadable: no copy of it either (not as root)
  std::string error;
  const bool ok = CommitSet(names, "new", {}, &error);
  chmod(names[0].c_str(), 0644);
  div_InjectLinkFailures(0);
  if (geteuid() != 0) {
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("old contents cannot be kept"), std::string::npos) << error;
    for (const std::string& n : names) EXPECT_EQ(ReadText(n), "old " + n);
  }

  // The set going through without links: the new files, the extra members gone.
  div_InjectLinkFailures(1000);
  EXPECT_TRUE(CommitSet(names, "new", extra, &error)) << error;
  div_InjectLinkFailures(0);
  for (const std::string& n : names) EXPECT_EQ(ReadText(n), "new " + n);
  for (const std::string& n : extra) EXPECT_FALSE(fs::exists(n)) << n;
  EXPECT_EQ(Names(tmp.path()), (std::set<std::string>{"p [1].NC", "p [2].NC", "p [3].NC"}));
}

// The numbered members of an earlier set beyond a new one, and only those.
TEST(AtomicFile, StaleNumberedFilesAreTheEarlierSetsExtraMembers) {
  testsupport::TempDir tmp;
  for (const char* n :
       {"part [1].NC", "part [2].NC", "part [3].NC", "part [12].NC", "part.NC", "part [0].NC",
        "part [x].NC", "part [4].nc", "other [5].NC", "part [03].NC", "part [5].NC.bak"})
    WriteText(tmp.File(n), "x");
  const std::string base = tmp.File("part");
  EXPECT_EQ(div_StaleNumberedFiles(base, ".NC", {tmp.File("part [1].NC"), tmp.File("part [2].NC")}),
            (std::vector<std::string>{tmp.File("part [3].NC"), tmp.File("part [12].NC")}));
  EXPECT_EQ(div_StaleNumberedFiles(base, ".NC", {tmp.File("part.NC")}).size(), 4u);
  EXPECT_TRUE(div_StaleNumberedFiles(tmp.File("none"), ".NC", {}).empty());
}

// No fixed cap on the temporaries a process can have registered, and a set of more files
// than the process may hold open at once goes through when each is closed as it is done.
TEST(AtomicFile, ManyFilesAreRegisteredAndCommittedWithinTheDescriptorLimit) {
  testsupport::TempDir tmp;
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 48);
  setrlimit(RLIMIT_NOFILE, &low);
  std::vector<std::string> names;
  for (int i = 1; i <= 120; ++i) names.push_back(tmp.File("l [" + std::to_string(i) + "].NC"));
  std::string error;
  const bool ok = CommitSet(names, "layer", {}, &error);
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(Names(tmp.path()).size(), 120u);
  EXPECT_EQ(ReadText(names[119]), "layer " + names[119]);

  // More live temporaries than one block of the registry holds (and than the old fixed
  // cap of 512): the signal-time clean-up finds each.
  testsupport::TempDir live;
  std::vector<std::unique_ptr<AtomicFile>> open;
  for (int i = 0; i < 700; ++i) {
    open.push_back(std::make_unique<AtomicFile>());
    ASSERT_TRUE(open.back()->Open(live.File("t" + std::to_string(i)))) << i;
  }
  EXPECT_EQ(Names(live.path()).size(), 700u);
  div_RemoveTemporaries();
  EXPECT_TRUE(Names(live.path()).empty());
}

// A file held back at loading is refused by every writer under its own name and through a
// link, with the reason; released, it is written again.
TEST(AtomicFile, HeldFilesAreRefusedUntilReleased) {
  testsupport::TempDir tmp;
  const std::string path = tmp.File("vornbase.MAC");
  WriteText(path, "the shop's header");
  ASSERT_EQ(symlink(path.c_str(), tmp.File("link").c_str()), 0);
  div_HoldFile(path, "it is 17 bytes long");
  for (const std::string& name : {path, tmp.File("link")}) {
    std::string error;
    EXPECT_TRUE(div_WriteFileAtomic(name, "x", 1, &error)) << name;
    EXPECT_NE(error.find("it is 17 bytes long"), std::string::npos) << error;
    EXPECT_NE(error.find("until you choose to replace it"), std::string::npos) << error;
  }
  EXPECT_EQ(ReadText(path), "the shop's header");
  div_ReleaseFile(path);
  EXPECT_FALSE(div_WriteFileAtomic(path, "x", 1));
  EXPECT_EQ(ReadText(path), "x");
}

}  // namespace
