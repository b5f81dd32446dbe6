// File > Setup Sheet... and File > Import Orders... through the real main window.
#include <QSignalSpy>
#include <filesystem>

#include "app/desktop/commands/SheetCommands.h"
#include "core/RecorderFrontEnd.h"
#include "tests/desktop_window/WindowFixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the real main window: opens a copied sample, triggers a menu item and waits for
// SheetCommands to report that it has finished.
class SheetMenu : public WindowTest {
 protected:
  // Opens a copy of a sample, then records what the commands show and open.
  void OpenSample(const char* name) {
    // The project is a copy in the test's folder, so saving it and writing the sheet beside it
    // leave the sample untouched.
    project = dir.File(name);
    fs::copy_file(testsupport::SourcePath(std::string("samples/") + name), project);
    Open(QStringList{QString::fromStdString(project)});
    ASSERT_TRUE(window->ProjectFileName().endsWith(name));
    Metric = true;
    recorder = std::make_unique<RecorderFrontEnd>();
    // The commands object is looked up among the window's children rather than created here.
    commands = window->findChild<SheetCommands*>();
    ASSERT_NE(commands, nullptr);
  }
  void TearDown() override {
    // The recorder goes first, then Metric is put back, then the window fixture tears down.
    recorder.reset();
    Metric = false;
    WindowTest::TearDown();
  }
  // Triggers the item and waits for its child process to end.
  void RunItem(const char* item) {
    // The spy is made before the trigger, so a done signal emitted early is not missed.
    QSignalSpy done(commands, &SheetCommands::done);
    Action(item)->trigger();
    // The item starts a child process and returns at once, so the command is still running here.
    ASSERT_TRUE(commands->Running());
    // Waits up to 240000 ms, which is four minutes.
    ASSERT_TRUE(done.wait(240000)) << item << " did not end";
  }

  std::string project;
  std::unique_ptr<RecorderFrontEnd> recorder;
  SheetCommands* commands = nullptr;
};

TEST_F(SheetMenu, SetupSheetIsWrittenBesideTheProjectAndOpened) {
  OpenSample("junction2.PRE");
  RunItem("mnuFileSetupSheet");
  // The sheet is named after the project's stem plus " setup sheet.pdf", in the project's folder.
  const std::string sheet = dir.File("junction2 setup sheet.pdf");
  // The streamed text is built only when the check fails, that is, when there is at least one box
  // to print.
  EXPECT_TRUE(recorder->boxes.empty()) << recorder->BoxTexts().front();
  EXPECT_EQ(recorder->opened, std::vector<std::string>{sheet});
  EXPECT_EQ(testsupport::ReadText(sheet).rfind("%PDF", 0), 0u);
}

TEST_F(SheetMenu, ChangedProjectIsNotSheetedUnlessSaved) {
  OpenSample("junction2.PRE");
  Type("edBaseDiameter", "900");  // the window's project now differs from its file
  ASSERT_TRUE(window->Modified());
  Action("mnuFileSetupSheet")->trigger();  // the question's default: No
  ASSERT_EQ(recorder->boxes.size(), 1u);
  EXPECT_NE(recorder->boxes[0].text.find("Save the prebench now?"), std::string::npos);
  // Answering No runs nothing and writes no sheet.
  EXPECT_FALSE(commands->Running());
  EXPECT_FALSE(fs::exists(dir.File("junction2 setup sheet.pdf")));

  // Yes saves first, so the window is no longer modified, and then the sheet is made.
  recorder->QueueAnswer(MsgResult::Yes);
  RunItem("mnuFileSetupSheet");
  EXPECT_FALSE(window->Modified());
  EXPECT_TRUE(fs::exists(dir.File("junction2 setup sheet.pdf")));
}

TEST_F(SheetMenu, ImportOrdersMakesTheListBesideItAndOpensTheSummary) {
  OpenSample("junction2.PRE");
  const std::string list = dir.File("week 50.csv");
  testsupport::WriteText(list,
                         "name;radius;channel[0].enabled\n"
                         "good;200;1\n"
                         "bad;99999;1\n");
  // The file dialog will be answered with the list's path.
  AnswerFileDialog(QString::fromStdString(list));
  RunItem("mnuFileImportOrders");
  // The output folder takes the list's name without .csv and sits beside the list.
  const std::string folder = dir.File("week 50");
  EXPECT_EQ(recorder->opened, std::vector<std::string>{folder + "/summary.csv"});
  EXPECT_TRUE(fs::exists(folder + "/good/good.pdf"));
  EXPECT_FALSE(fs::exists(folder + "/bad"));
  ASSERT_EQ(recorder->barsCaptions, std::vector<std::string>{"Import Orders: week 50.csv"});
  ASSERT_FALSE(recorder->barsPositions.empty());
  // The last recorded position is the pair (0, 100), and the bar closes exactly once.
  EXPECT_EQ(recorder->barsPositions.back(), std::make_pair(0, 100));
  EXPECT_EQ(recorder->barsCloseCount, 1);
  ASSERT_EQ(recorder->boxes.size(), 1u);
  // One box reports the failed count, caused by the radius 99999 row.
  EXPECT_NE(recorder->boxes[0].text.find("1 of 2 orders failed"), std::string::npos)
      << recorder->boxes[0].text;
}

}  // namespace
