// What a package user and the manual-page generator see first: --help and --version answer
// without a display, name the version the package carries and state the exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UpdateVersions.h"
#include "tests/support/TestSupport.h"

namespace {

struct Program {
  std::string name;
  std::string path;
};

std::vector<Program> Programs() {
  std::vector<Program> programs{{"vornbase-cli", VORN_CLI_PATH}};
#ifdef VORN_DESKTOP_PATH
  programs.push_back({"vornbase", VORN_DESKTOP_PATH});
#endif
  return programs;
}

// As on a server or in a package build: no X11, no Wayland, no Qt platform chosen.
int RunWithoutDisplay(const Program& p, const std::string& args, std::string* out,
                      std::string* err) {
  return testsupport::RunCommand(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + p.path + "' " + args, out, err);
}

TEST(CommandLine, VersionWithoutDisplay) {
  for (const Program& p : Programs()) {
    std::string out, err;
    EXPECT_EQ(RunWithoutDisplay(p, "--version", &out, &err), 0) << p.name;
    EXPECT_EQ(out, p.name + " (VORN Base) " VORN_PROJECT_VERSION "\n");
    EXPECT_EQ(err, "") << p.name;
  }
}

TEST(CommandLine, HelpWithoutDisplayListsVersionAndExitCodes) {
  for (const Program& p : Programs()) {
    for (const char* option : {"--help", "-h"}) {
      std::string out, err;
      EXPECT_EQ(RunWithoutDisplay(p, option, &out, &err), 0) << p.name << " " << option;
      EXPECT_EQ(out.rfind("Usage: " + p.name + " ", 0), 0u) << out;
      EXPECT_NE(out.find("--version"), std::string::npos) << out;
      for (const char* code : {"Exit codes: 0 ", "; 1 ", "; 2 "})
        EXPECT_NE(out.find(code), std::string::npos) << p.name << ": " << code;
      EXPECT_EQ(err, "") << p.name;
    }
  }
}

// The version the programs report is the one the package carries (and its changelog names,
// which the build checks).
TEST(CommandLine, RunningVersionIsThePackageVersion) {
  EXPECT_EQ(upg_VersionText(upg_RunningVersion()), VORN_PROJECT_VERSION);
}

#ifdef VORN_DESKTOP_PATH
// Without a display the window cannot open: a message and exit 1, not the toolkit's abort.
TEST(CommandLine, DesktopWithoutDisplaySaysSo) {
  const Program desktop{"vornbase", VORN_DESKTOP_PATH};
  for (const char* args : {"", "'" VORN_SOURCE_DIR "/samples/junction8.PRE'"}) {
    std::string out, err;
    EXPECT_EQ(RunWithoutDisplay(desktop, args, &out, &err), 1) << args;
    EXPECT_NE(err.find("vornbase: no display"), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
}
#endif

}  // namespace
