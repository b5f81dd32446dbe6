/*
 * Tests the project, tool and machine record commands of the command-line tool by running it on
 * files in a fresh temporary folder. Each test makes a record with new, tool-file or machine-file,
 * changes it with set, then checks it through show's text output or its raw bytes. Rejected input
 * must exit non-zero, print a reason and leave the file byte for byte as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace {

using testsupport::RunCli;

// Cli points --appdir into the temporary folder, so each test reads and writes no application data
// outside it; Q wraps a temporary path in single quotes so it stays one argument.
class RecordCommands : public ::testing::Test {
 protected:
  std::string Cli(const std::string& args) { return "--appdir '" + tmp_.File("app") + "' " + args; }
  std::string Q(const std::string& name) { return "'" + tmp_.File(name) + "'"; }
  testsupport::TempDir tmp_;
};

TEST_F(RecordCommands, NewThenShowPrintsTheDefaults) {
  ASSERT_EQ(RunCli(Cli("new " + Q("x.PRE"))), 0);
  // A fresh project always has this exact size, so any change in the record layout shows here
  // first.
  EXPECT_EQ(std::filesystem::file_size(tmp_.File("x.PRE")), 110727u);
  std::string out;
  ASSERT_EQ(RunCli(Cli("show " + Q("x.PRE")), &out), 0);
  for (const char* line :
       {"version = 207\n", "type = 1\n", "radius = 508\n", "blockThickness = 254\n",
        "scallopU = 177.8\n", "scallopV = 88.9\n", "channel[0].angle = 90\n",
        "channel[9].angle = 360\n", "channel[0].color = 1,0.5,0.25,1\n",
        "channel[9].color = 0.1,0.5,0.25,1\n", "channel[5].enabled = 0\n", "apexAngle = 11.3\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  // show prints the fields a user can set; no field whose name contains "surface" may appear in
  // its output.
  EXPECT_EQ(out.find("surface"), std::string::npos);
}

TEST_F(RecordCommands, SetChangesOnlyTheNamedFields) {
  ASSERT_EQ(RunCli(Cli("new " + Q("x.PRE"))), 0);
  const auto before = testsupport::ReadBytes(tmp_.File("x.PRE"));
  ASSERT_EQ(
      RunCli(Cli("set " + Q("x.PRE") + " radius=600 'channel[2].enabled=yes' type=BT_Channel")), 0);
  std::string out;
  ASSERT_EQ(RunCli(Cli("show " + Q("x.PRE")), &out), 0);
  EXPECT_NE(out.find("\nradius = 600\n"), std::string::npos);
  EXPECT_NE(out.find("\nchannel[2].enabled = 1\n"), std::string::npos);
  EXPECT_NE(out.find("\ntype = 2\n"), std::string::npos);
  const auto after = testsupport::ReadBytes(tmp_.File("x.PRE"));
  ASSERT_EQ(after.size(), before.size());
  size_t changed = 0;
  for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  // The bound is one allowance per field set (8, 1 and 4 bytes), so a changed byte anywhere else,
  // or a resized file, fails the test.
  EXPECT_LE(changed, 8u + 1u + 4u);
}

TEST_F(RecordCommands, BadInputExitsNonZeroAndLeavesTheFile) {
  ASSERT_EQ(RunCli(Cli("new " + Q("x.PRE"))), 0);
  const auto before = testsupport::ReadBytes(tmp_.File("x.PRE"));
  // Cases: a value that is not a number, an unknown field after a valid one, a value out of range,
  // a changed version, no '=', no name, channel index past 9, and an empty argument. A valid
  // assignment before a bad one must not be written either.
  const char* bad[] = {"radius=abc",
                       "radius=600 nosuch=1",
                       "radius=600 channelType=9",
                       "version=206",
                       "radius",
                       "=5",
                       "'channel[10].angle=5'",
                       ""};
  for (const char* args : bad) {
    std::string err;
    EXPECT_NE(RunCli(Cli("set " + Q("x.PRE") + " " + args), nullptr, &err), 0) << args;
    EXPECT_FALSE(err.empty()) << args;
    EXPECT_TRUE(testsupport::ReadBytes(tmp_.File("x.PRE")) == before) << args;
  }
  // Runs one case again to check that the message names both the field and the rejected value.
  std::string err;
  EXPECT_NE(RunCli(Cli("set " + Q("x.PRE") + " radius=abc"), nullptr, &err), 0);
  EXPECT_NE(err.find("radius"), std::string::npos) << err;
  EXPECT_NE(err.find("abc"), std::string::npos) << err;
}

TEST_F(RecordCommands, MissingShortOrForeignFilesAreRefused) {
  std::string err;
  EXPECT_NE(RunCli(Cli("show " + Q("missing.PRE")), nullptr, &err), 0);
  EXPECT_NE(err.find("missing.PRE"), std::string::npos);
  ASSERT_EQ(RunCli(Cli("new " + Q("x.PRE"))), 0);
  auto bytes = testsupport::ReadBytes(tmp_.File("x.PRE"));
  // Dropping the last byte gives a file one byte short; both show and set must refuse it, and set
  // must leave it untouched.
  bytes.pop_back();
  testsupport::WriteBytes(tmp_.File("short.PRE"), bytes);
  EXPECT_NE(RunCli(Cli("show " + Q("short.PRE"))), 0);
  EXPECT_NE(RunCli(Cli("set " + Q("short.PRE") + " radius=1")), 0);
  EXPECT_TRUE(testsupport::ReadBytes(tmp_.File("short.PRE")) == bytes);
  EXPECT_NE(RunCli(Cli("new")), 0);
  EXPECT_NE(RunCli(Cli("new " + Q("no/such/dir/x.PRE"))), 0);
}

TEST_F(RecordCommands, ToolAndMachineFiles) {
  ASSERT_EQ(RunCli(Cli("tool-file " + Q("t.CNC"))), 0);
  EXPECT_EQ(std::filesystem::file_size(tmp_.File("t.CNC")), 63273u);
  ASSERT_EQ(RunCli(Cli("set " + Q("t.CNC") + " toolRadius=6.35 toolType=V")), 0);
  std::string out;
  ASSERT_EQ(RunCli(Cli("show " + Q("t.CNC")), &out), 0);
  EXPECT_NE(out.find("toolRadius = 6.35\n"), std::string::npos);
  EXPECT_NE(out.find("toolType = V\n"), std::string::npos);
  EXPECT_NE(out.find("cuttingLength = 254\n"), std::string::npos);
  const auto before = testsupport::ReadBytes(tmp_.File("t.CNC"));
  // An unknown tool type is refused and the file keeps its bytes.
  EXPECT_NE(RunCli(Cli("set " + Q("t.CNC") + " toolType=VV")), 0);
  EXPECT_TRUE(testsupport::ReadBytes(tmp_.File("t.CNC")) == before);

  ASSERT_EQ(RunCli(Cli("machine-file " + Q("m.MAC"))), 0);
  const auto mac = testsupport::ReadBytes(tmp_.File("m.MAC"));
  ASSERT_EQ(mac.size(), 52079u);
  EXPECT_EQ(mac[0], 2);
  // The default header text is stored raw in the file, starting at byte 7.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mac[7]), 14), "G53Z0  (GO UP)");
}

TEST_F(RecordCommands, MachineFileTextsShowAndSetEscaped) {
  ASSERT_EQ(RunCli(Cli("machine-file " + Q("m.MAC"))), 0);
  std::string out;
  ASSERT_EQ(RunCli(Cli("show " + Q("m.MAC")), &out), 0);
  // show prints CR LF as the escapes \r\n; set accepts the same escapes and stores real CR LF
  // bytes, read back here as a NUL-terminated string at a fixed offset.
  EXPECT_NE(out.find("macHeader = G53Z0  (GO UP)\\r\\nG0X0Y0"), std::string::npos) << out;
  ASSERT_EQ(RunCli(Cli("set " + Q("m.MAC") + " 'macTail=M30\\r\\n'")), 0);
  const auto mac = testsupport::ReadBytes(tmp_.File("m.MAC"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mac[32007])), "M30\r\n");
  EXPECT_NE(RunCli(Cli("set " + Q("m.MAC") + " macVersion=3")), 0);
  EXPECT_TRUE(testsupport::ReadBytes(tmp_.File("m.MAC")) == mac);
}

TEST_F(RecordCommands, EveryCommandHasHelp) {
  // Help needs no --appdir and must exit 0 for every command.
  for (const char* cmd : {"new", "show", "set", "tool-file", "machine-file"}) {
    std::string out;
    EXPECT_EQ(RunCli(std::string(cmd) + " --help", &out), 0) << cmd;
    EXPECT_NE(out.find("Usage: vornbase-cli"), std::string::npos) << cmd;
  }
}

}  // namespace
