// vornbase-cli sheet: the PDF read back as text, checked against the project and against the
// G-code that `mill` writes for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ReadText;
using testsupport::RunCli;
using testsupport::TempDir;

namespace {

// Single quotes keep paths such as "given [1].NC" as one shell word.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// A program's whole output.
std::string Output(const std::string& command) {
  std::string out;
  // popen runs the command through the shell, and its standard output is read to the end. If popen
  // fails the result is empty, and the command's exit status is never looked at.
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Squeezes each run of spaces into one, so the layout padding between columns does not matter: "a
// b" becomes "a b". Tabs and line ends are kept.
std::string Collapse(std::string text) {
  std::string out;
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// Counts line-end characters, so a last line without one is not counted: "G0\nG1" gives 1.
long Lines(const std::string& path) {
  const std::string text = ReadText(path);
  return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

struct SheetCli : ::testing::Test {
  TempDir tmp;
  // Every test reads the shipped junction8 sample in place.
  std::string sample = testsupport::SourcePath("samples/junction8.PRE");
  int Cli(const std::string& args, std::string* err = nullptr) {
    return RunCli("--appdir " + Q(tmp.File("app")) + " " + args, nullptr, err);
  }
};

TEST_F(SheetCli, OnePageA4WithTheProjectInletsAndTheProgramsMillWrites) {
  const std::string pdf = tmp.File("j8.pdf");
  std::string err;
  ASSERT_EQ(Cli("sheet " + Q(sample) + " -o " + Q(pdf) + " --metric", &err), 0) << err;
  const std::string info = Output("pdfinfo " + Q(pdf));
  // pdfinfo pads its fields, so the page count is matched with its exact spacing.
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;

  // Text not passed through Collapse would keep the layout padding and break the finds below.
  const std::string text = Collapse(Output("pdftotext -layout " + Q(pdf) + " -"));
  EXPECT_NE(text.find("junction8"), std::string::npos);
  EXPECT_NE(text.find("Junction"), std::string::npos);
  // The trailing space keeps "Inlet 1" from matching the start of a longer number.
  for (int i = 1; i <= 8; ++i)
    EXPECT_NE(text.find("Inlet " + std::to_string(i) + " "), std::string::npos) << i;
  EXPECT_EQ(text.find("Inlet 9"), std::string::npos);

  // The files and line counts are those of the G-code the milling command writes.
  ASSERT_EQ(Cli("mill " + Q(sample) + " -o " + Q(tmp.File("junction8.NC")) + " --metric"), 0);
  // mill writes into the same temporary folder as the PDF. Each .NC found there must appear on the
  // sheet as its name, a space, its line count and a space.
  int files = 0;
  for (const auto& e : fs::directory_iterator(tmp.path())) {
    if (e.path().extension() != ".NC") continue;
    ++files;
    const std::string row =
        e.path().filename().string() + " " + std::to_string(Lines(e.path().string())) + " ";
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    // Each program checked, as the program check command finds it.
    EXPECT_NE(text.find(e.path().filename().string() + " safe"), std::string::npos) << text;
  }
  // Exactly two programs are expected for junction8.
  EXPECT_EQ(files, 2);
  EXPECT_NE(text.find("rapids through material: none"), std::string::npos) << text;
}

TEST_F(SheetCli, ListsTheGcodeFilesItIsGiven) {
  // Milling to given.NC gives the numbered files "given [1].NC" and "given [2].NC", which the
  // sheet is pointed at below.
  ASSERT_EQ(Cli("mill " + Q(sample) + " -o " + Q(tmp.File("given.NC")) + " --metric"), 0);
  const std::string pdf = tmp.File("g.pdf");
  ASSERT_EQ(Cli("sheet " + Q(sample) + " -o " + Q(pdf) + " --gcode " + Q(tmp.File("given [1].NC")) +
                " --gcode " + Q(tmp.File("given [2].NC"))),
            0);
  const std::string text = Collapse(Output("pdftotext -layout " + Q(pdf) + " -"));
  EXPECT_NE(text.find("given [1].NC " + std::to_string(Lines(tmp.File("given [1].NC")))),
            std::string::npos);
  EXPECT_NE(text.find("given [2].NC " + std::to_string(Lines(tmp.File("given [2].NC")))),
            std::string::npos);
}

// The first four cases are refused with status 2 before any PDF is written: a missing project, a
// file that is not a project, an output that already exists, and no -o at all.
TEST_F(SheetCli, RefusalsLeaveNoSheet) {
  const std::string pdf = tmp.File("s.pdf");
  testsupport::WriteText(tmp.File("not.PRE"), "no project");
  testsupport::WriteText(tmp.File("old.pdf"), "old");
  struct Case {
    std::string args;
    int code;
    std::string message;
    std::string output;
  } cases[] = {
      {"sheet " + Q(tmp.File("missing.PRE")) + " -o " + Q(pdf), 2, "missing.PRE", pdf},
      {"sheet " + Q(tmp.File("not.PRE")) + " -o " + Q(pdf), 2, "not a prebench project", pdf},
      {"sheet " + Q(sample) + " -o " + Q(tmp.File("old.pdf")), 2, "exists", tmp.File("old.pdf")},
      {"sheet " + Q(sample), 2, "no output file", pdf},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Cli(c.args, &err), c.code) << c.args;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  EXPECT_FALSE(fs::exists(pdf));
  // The refused overwrite left old.pdf as it was.
  EXPECT_EQ(ReadText(tmp.File("old.pdf")), "old");

  // A missing desktop program gives status 1, as in the batch, and still writes no PDF.
  setenv("VORNBASE_DESKTOP", tmp.File("none/vornbase").c_str(), 1);
  std::string err;
  const int rc = Cli("sheet " + Q(sample) + " -o " + Q(pdf), &err);
  unsetenv("VORNBASE_DESKTOP");
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("not installed"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
