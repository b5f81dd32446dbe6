// `vornbase --render` as a process: usage errors, failures without a picture, and a picture
// of the right size showing the part.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop_view/ViewTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

class RenderCommand : public ::testing::Test {
 protected:
  // Runs vornbase with `args` (already quoted); stdout and stderr land in files.
  int Run(const std::string& args) {
    const std::string cmd = std::string("'") + VORN_DESKTOP_PATH + "' --render --appdir '" +
                            tmp_.File("app") + "' " + args + " >'" + tmp_.File("out.txt") +
                            "' 2>'" + tmp_.File("err.txt") + "'";
    const int rc = std::system(cmd.c_str());
    out_ = testsupport::ReadText(tmp_.File("out.txt"));
    err_ = testsupport::ReadText(tmp_.File("err.txt"));
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Sample(const char* name) const {
    return "'" + testsupport::SourcePath(std::string("samples/") + name) + "'";
  }
  testsupport::TempDir tmp_;
  std::string out_, err_;
};

TEST_F(RenderCommand, Help) {
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(out_.find("Usage: vornbase --render PROJECT.PRE -o OUT.png"), std::string::npos);
  EXPECT_NE(out_.find("--simulation"), std::string::npos);
}

TEST_F(RenderCommand, UsageErrors) {
  const std::string png = "'" + tmp_.File("x.png") + "'";
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {Sample("junction2.PRE"), "no output picture given"},
      {"-o " + png, "no project file given"},
      {Sample("junction2.PRE") + " -o " + png + " --view sideways", "unknown view 'sideways'"},
      {Sample("junction2.PRE") + " -o " + png + " --size 100", "--size needs"},
      {Sample("junction2.PRE") + " -o " + png + " --size 0x10", "--size needs"},
      {Sample("junction2.PRE") + " -o " + png + " --bogus", "unknown option '--bogus'"},
      {Sample("junction2.PRE") + " -o", "-o needs a value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.args;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.args << ": " << err_;
  }
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("x.png")));
}

// Unusable inputs and outputs are refused before any work with the command line's exit code
// 2 and its reasons; the picture is written by the program's one writer, so what it refuses
// (a pipe, a read-only file, a folder, the project itself) stays as it was.
TEST_F(RenderCommand, FailuresLeaveNoPicture) {
  const std::string png = tmp_.File("x.png");
  EXPECT_EQ(Run("'" + tmp_.File("missing.PRE") + "' -o '" + png + "'"), 2);
  EXPECT_NE(err_.find("cannot read project"), std::string::npos) << err_;
  testsupport::WriteText(tmp_.File("bad.PRE"), "not a project");
  EXPECT_EQ(Run("'" + tmp_.File("bad.PRE") + "' -o '" + png + "'"), 2);
  EXPECT_NE(err_.find("13 bytes long"), std::string::npos) << err_;
  EXPECT_EQ(Run(Sample("junction2.PRE") + " -o '" + tmp_.File("nofolder/x.png") + "'"), 2);
  EXPECT_NE(err_.find("does not exist"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(png));
  // An existing picture stays unless --force.
  testsupport::WriteText(png, "old");
  EXPECT_EQ(Run(Sample("junction2.PRE") + " -o '" + png + "'"), 2);
  EXPECT_EQ(testsupport::ReadText(png), "old");

  const std::string project = tmp_.File("p.PRE");
  std::filesystem::copy_file(testsupport::SourcePath("samples/junction2.PRE"), project);
  const std::vector<unsigned char> projectBytes = testsupport::ReadBytes(project);
  const std::string ro = tmp_.File("ro.png");
  testsupport::WriteText(ro, "read only");
  chmod(ro.c_str(), 0444);
  ASSERT_EQ(mkfifo(tmp_.File("fifo.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(tmp_.File("fifo.PRE").c_str(), 0600), 0);
  std::filesystem::create_directories(tmp_.File("folder.png"));
  const std::pair<std::string, const char*> refused[] = {
      {"'" + project + "' -o '" + project + "' --force", "is the input file"},
      {"'" + project + "' -o '" + ro + "' --force", "read-only"},
      {"'" + project + "' -o '" + tmp_.File("fifo.png") + "' --force", "not a regular file"},
      {"'" + project + "' -o '" + tmp_.File("folder.png") + "' --force", "folder"},
      {"'" + tmp_.File("fifo.PRE") + "' -o '" + png + "' --force", "not a regular file"},
  };
  for (const auto& [args, reason] : refused) {
    EXPECT_EQ(Run(args), 2) << args;
    EXPECT_NE(err_.find(reason), std::string::npos) << args << ": " << err_;
  }
  EXPECT_EQ(testsupport::ReadBytes(project), projectBytes);
  EXPECT_EQ(testsupport::ReadText(ro), "read only");
  struct stat st;
  ASSERT_EQ(lstat(ro.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(lstat(tmp_.File("fifo.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The command line's checks of the project and the tool apply to --paths too: a choice that
// is none, a damaged default tool, and in-range values whose tool path would not fit in
// memory end with a message, never a crash.
TEST_F(RenderCommand, PathsShareTheCommandLinesRangeAndMemoryChecks) {
  const std::string png = tmp_.File("p.png");
  const std::string cli =
      std::string("'") + VORN_CLI_PATH + "' --appdir '" + tmp_.File("app") + "' ";
  const std::string project = tmp_.File("p.PRE");
  std::filesystem::copy_file(testsupport::SourcePath("samples/junction2.PRE"), project);
  const std::string tool = tmp_.File("app/vornbase.CNC");
  ASSERT_EQ(std::system((cli + "tool-file '" + tool + "' >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((cli + "set '" + tool + "' stepOver=0.1 stepAlong=0.01").c_str()), 0);
  ASSERT_EQ(std::system((cli + "set '" + project + "' radius=2000").c_str()), 0);
  EXPECT_EQ(Run("'" + project + "' -o '" + png + "' --paths"), 1);
  EXPECT_NE(err_.find("would need about"), std::string::npos) << err_;

  const std::vector<unsigned char> toolBytes = testsupport::ReadBytes(tool);
  testsupport::WriteBytes(tool, std::vector<unsigned char>(toolBytes.begin(), toolBytes.end() - 1));
  EXPECT_EQ(Run("'" + project + "' -o '" + png + "' --paths"), 2);
  EXPECT_NE(err_.find("default tool file '" + tool + "' cannot be used"), std::string::npos)
      << err_;
  std::filesystem::remove(tool);

  std::vector<unsigned char> bytes = testsupport::ReadBytes(project);
  bytes[4] = 7;  // type, the int32 after the version word
  testsupport::WriteBytes(project, bytes);
  EXPECT_EQ(Run("'" + project + "' -o '" + png + "' --paths"), 2);
  EXPECT_NE(err_.find("type = 7 is not one of"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(png));
}

// The window's --screenshot is refused up front for what every writer refuses, instead of
// blocking on a pipe or replacing the project or a read-only file.
TEST_F(RenderCommand, ScreenshotRefusesWhatEveryWriterRefuses) {
  const std::string project = tmp_.File("p.PRE");
  std::filesystem::copy_file(testsupport::SourcePath("samples/junction2.PRE"), project);
  const std::vector<unsigned char> projectBytes = testsupport::ReadBytes(project);
  ASSERT_EQ(mkfifo(tmp_.File("fifo.png").c_str(), 0600), 0);
  const std::string ro = tmp_.File("ro.png");
  testsupport::WriteText(ro, "read only");
  chmod(ro.c_str(), 0444);
  const std::pair<std::string, const char*> cases[] = {
      {tmp_.File("fifo.png"), "not a regular file"}, {ro, "read-only"}, {project, "input file"}};
  for (const auto& [out, reason] : cases) {
    const std::string cmd = "QT_QPA_PLATFORM=offscreen XDG_DATA_HOME='" + tmp_.File("data") +
                            "' timeout 60 '" + VORN_DESKTOP_PATH + "' '" + project +
                            "' --screenshot '" + out + "' 2>'" + tmp_.File("err.txt") + "'";
    const int rc = std::system(cmd.c_str());
    const std::string err = testsupport::ReadText(tmp_.File("err.txt"));
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 2) << out << ": " << err;
    EXPECT_NE(err.find(reason), std::string::npos) << err;
  }
  EXPECT_EQ(testsupport::ReadBytes(project), projectBytes);
  EXPECT_EQ(testsupport::ReadText(ro), "read only");
}

TEST_F(RenderCommand, DrawsThePartAtTheGivenSize) {
  const std::string png = tmp_.File("j2.png");
  ASSERT_EQ(Run(Sample("junction2.PRE") + " -o '" + png + "' --size 320x200 --view top"), 0)
      << err_;
  EXPECT_NE(out_.find("j2.png"), std::string::npos);
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(320, 200));
  const QColor background(49, 191, 67);
  EXPECT_FALSE(viewtest::SameColour(viewtest::Pixel(image, 160, 100), background, 3));
  EXPECT_TRUE(viewtest::SameColour(viewtest::Pixel(image, 318, 2), background, 1));
  // No temporary file left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp_.path()))
    if (e.path().extension() == ".png" || e.path().filename().string().find("j2") == 0) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
