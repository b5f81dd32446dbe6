// `vornbase --render` as a process: usage errors, failures without a picture, and a picture
// of the right size showing the part.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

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

TEST_F(RenderCommand, FailuresLeaveNoPicture) {
  const std::string png = tmp_.File("x.png");
  EXPECT_EQ(Run("'" + tmp_.File("missing.PRE") + "' -o '" + png + "'"), 1);
  EXPECT_NE(err_.find("cannot read project"), std::string::npos) << err_;
  testsupport::WriteText(tmp_.File("bad.PRE"), "not a project");
  EXPECT_EQ(Run("'" + tmp_.File("bad.PRE") + "' -o '" + png + "'"), 1);
  EXPECT_EQ(Run(Sample("junction2.PRE") + " -o '" + tmp_.File("nofolder/x.png") + "'"), 1);
  EXPECT_NE(err_.find("does not exist"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(png));
  // An existing picture stays unless --force.
  testsupport::WriteText(png, "old");
  EXPECT_EQ(Run(Sample("junction2.PRE") + " -o '" + png + "'"), 1);
  EXPECT_EQ(testsupport::ReadText(png), "old");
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
