// Help finds the manual in a build tree (beside the program) and in an installed tree (in the
// documentation folder), and names the folder where it belongs when it is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/desktop/commands/ManualLocation.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(ManualLocation, BuildTreeAndInstalledTree) {
  const struct {
    const char* what;
    bool besideProgram, docFolderExists, inDocFolder;
    bool expectDocFolder;
  } cases[] = {
      {"build tree: the manual beside the program", true, false, false, false},
      {"beside the program and installed: the program's own copy", true, true, true, false},
      {"installed: the documentation folder", false, true, true, true},
      {"installed without the manual: where it belongs", false, true, false, true},
      {"no manual anywhere: beside the program", false, false, false, false},
  };
  for (const auto& c : cases) {
    testsupport::TempDir tmp;
    const fs::path program = tmp.path() / "lib" / "vornbase";
    const fs::path doc = (program / VORN_DOC_DIR_FROM_PROGRAM_DIR).lexically_normal();
    fs::create_directories(program);
    if (c.docFolderExists) fs::create_directories(doc);
    if (c.besideProgram) testsupport::WriteText((program / kManualFileName).string(), "%PDF-1.4\n");
    if (c.inDocFolder) testsupport::WriteText((doc / kManualFileName).string(), "%PDF-1.4\n");
    const fs::path expected = c.expectDocFolder ? doc : program;
    EXPECT_EQ(fs::path(help_ManualFolder(program.string())), expected) << c.what;
  }
}

// The install layout keeps the documentation outside the program's folder, where Debian wants it.
TEST(ManualLocation, DocumentationFolderIsDebians) {
  const fs::path doc =
      (fs::path("/usr/lib/vornbase") / VORN_DOC_DIR_FROM_PROGRAM_DIR).lexically_normal();
  EXPECT_EQ(doc, fs::path("/usr/share/doc/vornbase"));
}

}  // namespace
