#pragma once
// What the desktop command tests share: the command line run on the test's own application
// folder, and the byte comparison of a desktop file with the command line's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace cmdtest {

inline std::string Q(const std::string& s) { return "'" + s + "'"; }

inline std::string Sample(const char* name) {
  return testsupport::SourcePath(std::string("samples/") + name);
}

// vornbase-cli with the settings, tool and machine files of `tmp`/app; expected to succeed.
inline int Cli(const testsupport::TempDir& tmp, const std::string& args) {
  std::string err;
  const int rc = testsupport::RunCli("--appdir " + Q(tmp.File("app")) + " " + args, nullptr, &err);
  EXPECT_EQ(rc, 0) << args << "\n" << err;
  return rc;
}

inline void ExpectSameFile(const std::string& desktop, const std::string& cli) {
  ASSERT_TRUE(std::filesystem::exists(desktop)) << desktop;
  ASSERT_TRUE(std::filesystem::exists(cli)) << cli;
  EXPECT_TRUE(testsupport::ReadBytes(desktop) == testsupport::ReadBytes(cli))
      << desktop << " differs from " << cli;
}

}  // namespace cmdtest
