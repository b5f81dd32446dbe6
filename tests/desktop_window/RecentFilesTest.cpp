// The recent-files list on its own: order, duplicates, the current path, missing files and
// the 25 keys.
#include <gtest/gtest.h>

#include "app/desktop/window/RecentFiles.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "tests/support/TestSupport.h"

class RecentFilesTest : public ::testing::Test {
 protected:
  // Each test gets its own application folder and an empty list; the folder is set before reg_Init
  // and reset to empty in TearDown.
  void SetUp() override {
    div_SetAppFolder(dir.File("app"));
    reg_Init();
    Reopen_Clear();
  }
  void TearDown() override { div_SetAppFolder(""); }
  // Writes a one-character file so the path exists, since Reopen_Init keeps only files it finds.
  std::string Make(const std::string& name) {
    testsupport::WriteText(dir.File(name), "x");
    return dir.File(name);
  }
  testsupport::TempDir dir;
};

TEST_F(RecentFilesTest, InsertKeepsThePreviousCurrentAndMovesRepeatsToTheTop) {
  // An empty path returns true and adds nothing; a real path returns false.
  EXPECT_TRUE(Reopen_Insert(""));
  EXPECT_EQ(Reopen_This(0), "");
  EXPECT_FALSE(Reopen_Insert("/p/A"));
  EXPECT_FALSE(Reopen_Insert("/p/B"));
  EXPECT_EQ(Reopen_Current(), "/p/B");
  EXPECT_EQ(Reopen_This(0), "/p/B");
  EXPECT_EQ(Reopen_This(1), "/p/A");
  Reopen_Insert("/p/A");
  EXPECT_EQ(Reopen_This(0), "/p/A");
  EXPECT_EQ(Reopen_This(1), "/p/B");
  EXPECT_EQ(Reopen_This(2), "");
  // Case matters: another path.
  Reopen_Insert("/p/a");
  EXPECT_EQ(Reopen_This(0), "/p/a");
  EXPECT_EQ(Reopen_This(1), "/p/A");
  // Indices outside 0 to REOPEN_COUNT - 1 give an empty string.
  EXPECT_EQ(Reopen_This(-1), "");
  EXPECT_EQ(Reopen_This(REOPEN_COUNT), "");
}

TEST_F(RecentFilesTest, InitReadsOnlyTheTwentyFiveKeysAndDropsMissingFiles) {
  const std::string a = Make("a.PRE"), b = Make("b.PRE"), c = Make("c.PRE");
  reg_Set(regkey::File(1), a);
  reg_Set(regkey::File(2), dir.File("gone.PRE"));
  reg_Set(regkey::File(3), b);
  reg_Set(regkey::File(26), c);  // beyond the list
  // Only keys 1 to 25 are read: key 2 names a missing file and is dropped, and key 26 is ignored.
  Reopen_Init();
  EXPECT_EQ(Reopen_This(0), a);
  EXPECT_EQ(Reopen_This(1), b);
  EXPECT_EQ(Reopen_This(2), "");
  // Term adds the current path and writes every key back.
  Reopen_Insert(c);
  Reopen_Term();
  EXPECT_EQ(reg_Get(regkey::File(1), std::string()), c);
  EXPECT_EQ(reg_Get(regkey::File(2), std::string()), a);
  EXPECT_EQ(reg_Get(regkey::File(3), std::string()), b);
  // Key 25 reads back as an empty string rather than the default, so Term wrote even the unused
  // keys.
  EXPECT_EQ(reg_Get(regkey::File(25), std::string("unset")), "");
}

TEST_F(RecentFilesTest, TheListHoldsTwentyFiveEntriesMostRecentFirst) {
  // Thirty inserts keep only the last 25: /p/29 at entry 0 down to /p/29 - 24 = /p/5 at entry 24.
  for (int i = 0; i < 30; ++i) Reopen_Insert("/p/" + std::to_string(i));
  EXPECT_EQ(Reopen_This(0), "/p/29");
  EXPECT_EQ(Reopen_This(REOPEN_COUNT - 1), "/p/5");
}
