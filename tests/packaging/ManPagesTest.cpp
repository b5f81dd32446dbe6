// The manual pages the build makes from each program's --help: present, compressed the way
// Debian requires (gzip at maximum compression, no file name or time stamp, so the package is
// reproducible) and free of the formatter's warnings.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> Pages() {
  std::vector<std::string> pages{"vornbase-cli"};
#ifdef VORN_DESKTOP_PATH
  pages.push_back("vornbase");
#endif
  return pages;
}

std::string PagePath(const std::string& program) {
  return std::string(VORN_PACKAGING_OUT) + "/" + program + ".1.gz";
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(ManPages, CompressedReproducibly) {
  for (const std::string& program : Pages()) {
    const std::vector<unsigned char> gz = testsupport::ReadBytes(PagePath(program));
    ASSERT_GT(gz.size(), 18u) << program;
    EXPECT_EQ(gz[0], 0x1f);
    EXPECT_EQ(gz[1], 0x8b);
    EXPECT_EQ(gz[3] & 0x08, 0) << program << ": the original file name is stored";
    EXPECT_EQ(gz[4] | gz[5] | gz[6] | gz[7], 0) << program << ": a time stamp is stored";
    EXPECT_EQ(gz[8], 2) << program << ": not compressed with -9";
  }
}

TEST(ManPages, MadeFromHelpAndVersion) {
  for (const std::string& program : Pages()) {
    std::string text;
    ASSERT_EQ(testsupport::RunCommand("gzip -dc '" + PagePath(program) + "'", &text), 0);
    EXPECT_NE(text.find(".TH " + Upper(program) + " \"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"VORN Base " VORN_PROJECT_VERSION "\""), std::string::npos) << text;
    EXPECT_NE(text.find(".SH NAME\n" + program + " \\- VORN Base"), std::string::npos) << text;
    EXPECT_NE(text.find("Exit codes: 0"), std::string::npos) << program;
  }
}

// What lintian runs on every manual page of a package.
TEST(ManPages, NoFormatterWarnings) {
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  for (const std::string& program : Pages()) {
    std::string err;
    EXPECT_EQ(testsupport::RunCommand("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings "
                                      "-E UTF-8 -l -Tutf8 -Z '" +
                                          PagePath(program) + "' >/dev/null",
                                      nullptr, &err),
              0);
    EXPECT_EQ(err, "") << program;
  }
}

}  // namespace
