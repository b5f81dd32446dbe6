/*
 * Checks how the global machine record mac and its file on disk match: the byte layout, defaults
 * for a missing, foreign, short or long file, and a failed save. The fixture points the
 * application folder at a fresh temporary directory and zeroes the record before and after each
 * test. mac_Load returns true when it fell back to defaults, and mac_Save returns true on failure;
 * both return false on success. Image copies the record's raw bytes, so a saved file can be
 * compared with memory byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/FileIO.h"
#include "core/Units.h"
#include "post/Mac.h"
#include "tests/support/FileLimit.h"
#include "tests/support/Packed.h"
#include "tests/support/TestSupport.h"

namespace {

// The record's bytes are the file's bytes, so these offsets fix the format: a 4-byte version, 3
// reserved bytes, a 32000-byte header, a 10000-byte tail and 10072 reserved bytes, 52079 in all.
static_assert(offsetof(MAC, macVersion) == 0);
static_assert(offsetof(MAC, reserved1) == 4);
static_assert(offsetof(MAC, macHeader) == 7);
static_assert(offsetof(MAC, macTail) == 32007);
static_assert(offsetof(MAC, reserved2) == 42007);
static_assert(sizeof(MAC) == 52079);

class MachineFile : public ::testing::Test {
 protected:
  void SetUp() override {
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
    std::memset(&mac, 0, sizeof mac);
  }
  void TearDown() override {
    div_SetAppFolder("");
    div_SetAppBaseName("");
    std::memset(&mac, 0, sizeof mac);
  }
  std::string File() const { return tmp_.File("vornbase.MAC"); }
  std::vector<unsigned char> Image() const {
    std::vector<unsigned char> v(sizeof mac);
    std::memcpy(v.data(), &mac, sizeof mac);
    return v;
  }
  testsupport::TempDir tmp_;
};

TEST_F(MachineFile, DefaultTextsAre82Characters) {
  EXPECT_EQ(std::strlen(MAC_DEFAULT_HEADER), 82u);
  EXPECT_EQ(std::strlen(MAC_DEFAULT_TAIL), 82u);
  EXPECT_EQ(mac_FileName(), File());
}

TEST_F(MachineFile, MissingFileGivesDefaultsAndKeepsTheRest) {
  // Bytes outside the default texts are seeded here, so the test can show that loading defaults
  // writes only the two texts.
  mac.reserved2[5] = 9;
  std::memset(mac.macHeader, 'x', 200);
  EXPECT_TRUE(mac_Load());
  EXPECT_EQ(testsupport::Val(mac.macVersion), 2);
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  EXPECT_STREQ(mac.macTail, MAC_DEFAULT_TAIL);
  EXPECT_EQ(testsupport::Val(mac.macHeader[83]), 'x');  // only the text and its NUL are copied
  EXPECT_EQ(testsupport::Val(mac.reserved2[5]), 9);
}

TEST_F(MachineFile, SaveLoadKeepsReservedBytesAndTexts) {
  mac_Default(mac);
  mac.reserved1[2] = 0x11;
  mac.reserved2[10071] = 0x22;
  std::strcpy(mac.macTail, "M30\r\n");
  mac.macVersion = 7;  // always written as 2
  ASSERT_FALSE(mac_Save());
  const auto saved = Image();
  EXPECT_EQ(testsupport::Val(mac.macVersion), 2);
  // The file equals the record in memory, the version word included, so nothing is added or
  // reordered on the way out.
  EXPECT_TRUE(testsupport::ReadBytes(File()) == saved);
  std::memset(&mac, 0, sizeof mac);
  EXPECT_FALSE(mac_Load());
  EXPECT_TRUE(Image() == saved);
}

TEST_F(MachineFile, ForeignShortOrLongFiles) {
  mac_Default(mac);
  std::strcpy(mac.macHeader, "CUSTOM");
  ASSERT_FALSE(mac_Save());
  auto bytes = testsupport::ReadBytes(File());

  // A file of another version is held back: the next save leaves it as it is until the user
  // agrees to replace it.
  auto v1 = bytes;
  v1[0] = 1;
  testsupport::WriteBytes(File(), v1);
  std::string problem;
  EXPECT_TRUE(mac_Load(&problem));
  EXPECT_NE(problem.find("version word 1"), std::string::npos) << problem;
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  // Here the save fails on purpose. It leaves the held-back version-1 file byte for byte as it
  // was.
  EXPECT_TRUE(mac_Save());
  EXPECT_EQ(testsupport::ReadBytes(File()), v1);
  // Releasing the hold lets the next save replace the file with a version 2 record.
  div_ReleaseFile(File());
  ASSERT_FALSE(mac_Save());
  EXPECT_EQ(testsupport::ReadBytes(File())[0], 2);

  std::memset(&mac, 0, sizeof mac);
  mac.reserved2[0] = 0x44;
  // One byte short of a full record; the reserved byte seeded above shows nothing of it reaches
  // memory.
  testsupport::WriteBytes(File(), std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
  EXPECT_TRUE(mac_Load());
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  EXPECT_EQ(testsupport::Val(mac.reserved2[0]),
            0x44);  // a short file does not leak into the record

  div_ReleaseFile(File());
  auto longer = bytes;
  // A file 100 bytes too long is refused just like a short one.
  longer.resize(bytes.size() + 100, 0x66);
  testsupport::WriteBytes(File(), longer);
  EXPECT_TRUE(mac_Load());
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  div_ReleaseFile(File());
}

TEST_F(MachineFile, EmptyHeaderIsASingleNul) {
  mac_Default(mac);
  mac.macHeader[0] = '\0';
  ASSERT_FALSE(mac_Save());
  std::memset(&mac, 0, sizeof mac);
  EXPECT_FALSE(mac_Load());
  EXPECT_STREQ(mac.macHeader, "");
  EXPECT_STREQ(mac.macTail, MAC_DEFAULT_TAIL);
}

TEST_F(MachineFile, FailedSaveKeepsThePreviousFile) {
  mac_Default(mac);
  ASSERT_FALSE(mac_Save());
  const auto before = testsupport::ReadBytes(File());
  std::strcpy(mac.macHeader, "CHANGED");
  bool failed;
  {
    // A 20000-byte limit, below the 52079 bytes the record needs, makes the write fail. The limit
    // ends with the scope, before the file is read back.
    testsupport::FileSizeLimit limit(20000);
    failed = mac_Save();
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(testsupport::ReadBytes(File()) == before);
}

}  // namespace
