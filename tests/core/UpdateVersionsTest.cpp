// The versions file reader and the version comparison of the update check.
#include <gtest/gtest.h>

#include "core/UpdateVersions.h"

namespace {

// Builds a version of the product with both string members empty, for comparisons.
APP_VER V(int major, int minor, int build) {
  return APP_VER{UPG_PRODUCT_VORNBASE, major, minor, build, "", ""};
}

TEST(UpdateVersions, EntryWithCommentAndSecondTextLine) {
  // A header line holds the product name, a three-part version and text. "//" starts a comment
  // that is dropped, following lines are joined with a line break, and a line holding '#' ends the
  // entry.
  const auto entries = upg_ParseVersions("VORNBase 2.8.9 Fixes // the comment\nMore text\n#\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].product, UPG_PRODUCT_VORNBASE);
  EXPECT_EQ(upg_VersionText(entries[0]), "2.8.9");
  EXPECT_EQ(entries[0].text, "Fixes\nMore text");
}

TEST(UpdateVersions, EntriesWithoutThreeVersionPartsOrTwoWordsAreDropped) {
  // "3.0" has only two parts and "VORNBase" alone is one word, so both entries are dropped. A
  // header with no text is enough and gives empty text.
  const auto entries = upg_ParseVersions(
      "VORNBase 3.0 Short version\n#\n"
      "VORNBase\n#\n"
      "VORNBase 2.9.1\n#\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(upg_VersionText(entries[0]), "2.9.1");
  EXPECT_EQ(entries[0].text, "");
}

TEST(UpdateVersions, NewerComparesMajorThenMinorThenBuild) {
  struct Case {
    APP_VER listed;
    bool newer;
  };
  // The running version is 2.8.8. Parts compare as numbers, so 2.10.0 and 2.8.10 are newer even
  // though '1' sorts before '8' as a character.
  const APP_VER running = upg_RunningVersion();
  EXPECT_EQ(upg_VersionText(running), "2.8.8");
  for (const Case& c : {Case{V(2, 9, 0), true}, Case{V(2, 7, 9), false}, Case{V(2, 8, 8), false},
                        Case{V(2, 8, 9), true}, Case{V(3, 0, 0), true}, Case{V(1, 99, 99), false},
                        Case{V(2, 8, 10), true}, Case{V(2, 10, 0), true}})
    EXPECT_EQ(upg_IsNewer(c.listed, running), c.newer) << upg_VersionText(c.listed);
}

TEST(UpdateVersions, FileLayoutRules) {
  // Traced rules: the leading comment and blank lines are skipped. Inside an entry a blank line
  // stays an empty line, and trailing spaces are trimmed while leading spaces are kept. A '#'
  // inside a header line ends that entry, leaving "not ours". "2.x.7" reads as 2.0.7. The last
  // entry has no closing '#' and is not returned, which gives four entries.
  const auto entries = upg_ParseVersions(
      "// a file comment\r\n"
      "\r\n"
      "   \t\r\n"
      "Message 0.0.0 Service window on Friday\r\n"
      "\r\n"
      "Second paragraph   \r\n"
      "#\r\n"
      "OtherProduct 9.9.9 not ours#trailing words are not an entry\r\n"
      "VORNBase 2.x.7 first entry // parts that are no numbers read as 0\r\n"
      "  indented line  \r\n"
      "#\r\n"
      "VORNBase 4.0.0 a later entry of the same product\n#\n"
      "VORNBase 5.0.0 never ended by a hash\n");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].product, UPG_PRODUCT_MESSAGE);
  EXPECT_EQ(entries[0].text, "Service window on Friday\n\nSecond paragraph");
  EXPECT_EQ(entries[1].product, UPG_PRODUCT_UNKNOWN);
  EXPECT_EQ(entries[1].text, "not ours");
  EXPECT_EQ(upg_VersionText(entries[2]), "2.0.7");
  EXPECT_EQ(entries[2].text, "first entry\n  indented line");
  EXPECT_EQ(upg_VersionText(entries[3]), "4.0.0");

  // The first entry of the product decides, even when a later one is newer.
  APP_VER current = upg_RunningVersion();
  // Returns false but still copies the product's first entry into current; that entry is 2.0.7,
  // older than the running 2.8.8. upg_Notice returns the text of the Message entry.
  EXPECT_FALSE(upg_FindNewer(entries, current));
  EXPECT_EQ(upg_VersionText(current), "2.0.7");
  EXPECT_EQ(current.text, "first entry\n  indented line");
  EXPECT_EQ(upg_Notice(entries), "Service window on Friday\n\nSecond paragraph");
}

TEST(UpdateVersions, NoEntryForTheProductLeavesTheCurrentVersion) {
  const auto entries = upg_ParseVersions("Message 1.0.0\n#\nOther 9.0.0 x\n#\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(upg_Notice(entries), "");  // a notice without text is no notice
  APP_VER current = upg_RunningVersion();
  EXPECT_FALSE(upg_FindNewer(entries, current));
  EXPECT_EQ(upg_VersionText(current), "2.8.8");
  // Empty input and an HTML error page both give no entries.
  EXPECT_TRUE(upg_ParseVersions("").empty());
  EXPECT_TRUE(upg_ParseVersions("<html><body>Not Found</body></html>").empty());
}

TEST(UpdateVersions, OverlongLinesAreReadInPieces) {
  // The header piece ends at the line limit; the rest of the line is the next piece.
  const std::string header = "VORNBase 2.9.0 " + std::string(UPG_MAX_LINE - 15, 'a');
  const auto entries = upg_ParseVersions(header + "bbb\n#\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, std::string(UPG_MAX_LINE - 15, 'a') + "\nbbb");
}

TEST(UpdateVersions, HugeVersionNumbersAreHeldAtTheIntegerLimit) {
  // 99999999999 exceeds the 32-bit maximum of 2147483647 and is held at that maximum rather than
  // wrapping.
  const auto entries = upg_ParseVersions("VORNBase 99999999999.1.2\n#\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].major, INT32_MAX);
}

TEST(UpdateVersions, PackageNameIsBuiltFromTheNumbersOnly) {
  APP_VER v = V(2, 9, 0);
  v.text = "../../evil <b>";
  // The text holds path and markup characters, and the resulting file name must carry none of
  // them.
  const std::string name = upg_PackageFileName(v);
  EXPECT_EQ(name.rfind("vornbase_2.9.0_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".deb");
  EXPECT_EQ(name.find('/'), std::string::npos);
}

}  // namespace

namespace {

// The package checksum rides on a comment line, which readers without it pass over; it
// belongs to the entry closed by the next '#'.
TEST(UpdateVersions, Sha256CommentBelongsToItsEntry) {
  const std::string digest(64, 'a');
  const std::string upper(64, 'B');
  // The "sha256:" tag may be in any case, and an upper-case digest is stored in lower case. A
  // comment before the header still counts for that entry. A digest is kept only when it is 64
  // hexadecimal digits.
  const auto entries = upg_ParseVersions(
      "// sha256: " + digest + "\nVORNBase 2.9.0 text\n#\n" +
      "Message 0.0.0 hi // SHA256: " + upper + "\n#\n" + "VORNBase 3.0.0\n// sha256: 12ab\n#\n" +
      "VORNBase 3.1.0\n// sha256: " + std::string(64, 'g') + "\n#\n");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].sha256, digest);
  EXPECT_EQ(entries[0].text, "text");
  EXPECT_EQ(entries[1].sha256, std::string(64, 'b'));
  EXPECT_EQ(entries[1].text, "hi");
  EXPECT_EQ(entries[2].sha256, "");  // too short
  EXPECT_EQ(entries[3].sha256, "");  // not hex
  APP_VER current = upg_RunningVersion();
  // The 2.9.0 entry is the product's first entry and is newer than 2.8.8, so current takes its
  // checksum.
  ASSERT_TRUE(upg_FindNewer(entries, current));
  EXPECT_EQ(current.sha256, digest);
}

}  // namespace
