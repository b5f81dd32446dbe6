// The work commands driven through real widgets and timers on a stand-in window: every file
// they write is compared byte for byte with what vornbase-cli writes for the same project and
// settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/commands/Editor.h"
#include "app/desktop/commands/FileDialogs.h"
#include "app/desktop/commands/MainCommands.h"
#include "app/desktop/commands/PrebenchDxfDialog.h"
#include "cam/Cnc.h"
#include "cam/RadJobs.h"
#include "core/RecorderFrontEnd.h"
#include "core/Reg.h"
#include "core/Units.h"
#include "post/Mac.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"
#include "tests/desktop_commands/CliCompare.h"
#include "tests/desktop_commands/StandInWindow.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::TempDir;

using cmdtest::Q;

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The CLI is run with --appdir pointing at this same folder, so both sides read the same
    // settings, tool and machine files.
    std::filesystem::create_directories(tmp_.File("app"));
    std::filesystem::create_directories(tmp_.File("out"));
    div_SetAppFolder(tmp_.File("app"));
    reg_Init();
    // The desktop side works in millimetres, matching the --metric that the mill and DXF CLI calls
    // below pass.
    Metric = true;
    mac_Default(mac);
    window_ = std::make_unique<StandInWindow>();
    window_->show();
    // Each request is kept in dialogs_. The front answer is used and removed, and an empty queue
    // yields an empty QString.
    cmd_SetFileDialogHook([this](const FILE_DIALOG& d) {
      dialogs_.push_back(d);
      if (answers_.empty()) return QString();
      const QString a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
  }
  void TearDown() override {
    // The hook captures this, so it is cleared before the fixture's members go away.
    cmd_SetFileDialogHook({});
    window_.reset();
    div_SetAppFolder("");
  }

  // The command line on the same application folder (settings, tool and machine files).
  int Cli(const std::string& args) { return cmdtest::Cli(tmp_, args); }
  // This gives an absolute path in out as a QString, the form the dialog hook hands back.
  QString Out(const std::string& name) { return QString::fromStdString(tmp_.File("out/" + name)); }
  // Runs `action` once the compensation jobs are running (from inside the window's loop).
  void WhenJobsRun(std::function<void()> action) {
    // The timer is parented to the window, so Qt deletes it with the window even if it never
    // fires.
    auto* poll = new QTimer(window_.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
      // The timer polls every 5 ms until the jobs run. It then stops itself and is scheduled for
      // deletion before acting, so the action runs once.
      if (!CalculateToolPath_Running()) return;
      poll->stop();
      poll->deleteLater();
      action();
    });
    poll->start();
  }

  TempDir tmp_;
  // This records what the commands show: bar captions, message boxes and opened files. It also
  // supplies queued answers and simulated ESC presses.
  RecorderFrontEnd fe_;
  std::unique_ptr<StandInWindow> window_;
  std::vector<FILE_DIALOG> dialogs_;
  // These are consumed front first, one per dialog opened.
  std::vector<QString> answers_;
};

TEST_F(Commands, CalculateMillingAndPostProcessWriteWhatTheCommandLineWrites) {
  ASSERT_TRUE(window_->Open(cmdtest::Sample("junction8.PRE")));
  // The click returns only after the calculation ends, so the state can be checked straight away.
  QTest::mouseClick(window_->butCalcMilling, Qt::LeftButton);
  EXPECT_FALSE(window_->results.calculating);
  EXPECT_FALSE(window_->results.mainPath.empty());
  // junction8 yields two layers, which become the " [1]" and " [2]" files.
  EXPECT_EQ(window_->results.layerPaths.size(), 2u);
  EXPECT_EQ(Rad_ThreadCount(), 0);
  ASSERT_FALSE(fe_.barsCaptions.empty());
  EXPECT_EQ(fe_.barsCaptions.front(), "Calculating tool path... (ESC to stop)...");
  EXPECT_GT(window_->redraws, 0);

  // Layers of an earlier, taller part under the same name: they go with the new set, and
  // the user is told which; a file that only looks alike stays.
  for (const char* stale : {"desk [3].NC", "desk [4].NC", "desk [x].NC"})
    testsupport::WriteText(tmp_.File(std::string("out/") + stale), "another part");
  // This is the single answer for the save dialog. The layer files are named from it as "desk
  // [n].NC".
  answers_ = {Out("desk.NC")};
  window_->popPPPostproces->trigger();
  // Numbered layers beyond the two just written belong to the old run and are deleted. "[x]" is
  // not a number, so that file stays.
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("out/desk [3].NC")));
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("out/desk [4].NC")));
  EXPECT_EQ(testsupport::ReadText(tmp_.File("out/desk [x].NC")), "another part");
  // The message lists the removed files in layer order, one per line.
  EXPECT_EQ(fe_.BoxTexts().back(),
            "These layer files of an earlier run under the same name were removed:\n" +
                tmp_.File("out/desk [3].NC") + "\n" + tmp_.File("out/desk [4].NC"));
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].title, "Save post processed tool path");
  EXPECT_EQ(dialogs_[0].filter, "Post processed tool path (*.NC)");
  EXPECT_EQ(dialogs_[0].defaultSuffix, "NC");
  // The folder of the chosen file is remembered for the next save.
  EXPECT_EQ(window_->ppDir, QString::fromStdString(tmp_.File("out")));

  // From -o cli.NC the CLI writes "cli [1].NC" and "cli [2].NC", which mirror the desktop names.
  Cli("mill " + Q(cmdtest::Sample("junction8.PRE")) + " -o " + Q(tmp_.File("out/cli.NC")) +
      " --metric");
  for (const char* layer : {" [1].NC", " [2].NC"}) {
    cmdtest::ExpectSameFile(tmp_.File(std::string("out/desk") + layer),
                            tmp_.File(std::string("out/cli") + layer));
  }
  // The estimate names each layer file and the rapid and acceleration figures used.
  const QString status = window_->commands->LastEstimate();
  EXPECT_TRUE(status.contains("desk [1].NC: estimated machining time ")) << status.toStdString();
  EXPECT_TRUE(status.contains("desk [2].NC: estimated machining time ")) << status.toStdString();
  EXPECT_TRUE(status.contains("rapid 10000 mm/min, acceleration 500 mm/s")) << status.toStdString();
}

TEST_F(Commands, SimulationAndExportsWriteWhatTheCommandLineWrites) {
  ASSERT_TRUE(window_->Open(cmdtest::Sample("junction8.PRE")));
  window_->butCalcMilling->click();
  // Simulate needs the tool path that Calculate Milling has just produced.
  window_->butSimulate->click();
  ASSERT_NE(window_->simulation, nullptr);
  // After the click no simulation is still running and no jobs are held.
  EXPECT_FALSE(simu_Running());
  EXPECT_EQ(simu_JobsHeld(), 0);

  // Two answers are used in order, one by each export below.
  answers_ = {Out("desk-sim.STL"), Out("desk.STL")};
  window_->mnuFileExportSimu->trigger();
  window_->mnuFileExportPrebench->trigger();
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(dialogs_[0].title, "Save simulated surface");
  EXPECT_EQ(dialogs_[1].title, "Save surface");
  EXPECT_EQ(dialogs_[1].filter, "StereoLithography file (*.STL)");
  EXPECT_TRUE(dialogs_[1].confirmOverwrite);

  Cli("simulate " + Q(cmdtest::Sample("junction8.PRE")) + " -o " + Q(tmp_.File("out/cli-sim.STL")));
  Cli("stl " + Q(cmdtest::Sample("junction8.PRE")) + " -o " + Q(tmp_.File("out/cli.STL")));
  cmdtest::ExpectSameFile(tmp_.File("out/desk-sim.STL"), tmp_.File("out/cli-sim.STL"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk.STL"), tmp_.File("out/cli.STL"));
}

TEST_F(Commands, WireExportWritesWhatTheCommandLineWrites) {
  ASSERT_TRUE(window_->Open(cmdtest::Sample("junction8.PRE")));
  answers_ = {Out("desk-prebench.DXF")};
  // The dialog is modal: press its Save DXF once it shows.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TfrmPrebenchDXF*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Prebench DXF");
    // The clearance field opens with "25.4".
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edCleranceHeight")->text(), "25.4");
    dialog->findChild<QPushButton*>("butMakeDXF")->click();
  });
  window_->butPrebenchDXF->click();
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].title, "Save Prebench Contour");
  Cli("dxf prebench " + Q(cmdtest::Sample("junction8.PRE")) + " -o " +
      Q(tmp_.File("out/cli-prebench.DXF")) + " --metric");
  cmdtest::ExpectSameFile(tmp_.File("out/desk-prebench.DXF"), tmp_.File("out/cli-prebench.DXF"));

  // The same window opens a second sample, so dialogs_ keeps growing and the channel dialog is
  // index 1.
  ASSERT_TRUE(window_->Open(cmdtest::Sample("channel.PRE")));
  answers_ = {Out("desk-channel.DXF")};
  window_->butChannelContour->click();
  EXPECT_FALSE(window_->wireContour.empty());
  EXPECT_FALSE(window_->results.calculating);
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(dialogs_[1].title, "Save Channel Contour");
  Cli("dxf channel " + Q(cmdtest::Sample("channel.PRE")) + " -o " +
      Q(tmp_.File("out/cli-channel.DXF")) + " --metric");
  cmdtest::ExpectSameFile(tmp_.File("out/desk-channel.DXF"), tmp_.File("out/cli-channel.DXF"));

  // A new offset drops the preview; an offset of 0 is refused with the message.
  window_->edChannelOffset->setText("0");
  EXPECT_TRUE(window_->wireContour.empty());
  window_->butChannelContour->click();
  EXPECT_EQ(fe_.BoxTexts().back(), "Channel offset must be bigger than 0");
  EXPECT_TRUE(window_->wireContour.empty());
  EXPECT_FALSE(window_->results.calculating);
}

// ESC during Calculate Milling: Yes leaves nothing behind; No carries on to the result of an
// undisturbed run.
TEST_F(Commands, EscapeDuringCalculateMilling) {
  ASSERT_TRUE(window_->Open(cmdtest::Sample("junction8.PRE")));
  // ESC is pressed at the first bars poll, and the queued Yes answers the abort question.
  fe_.PressEscapeAtBarsPoll(1);
  fe_.QueueAnswer(MsgResult::Yes);
  window_->butCalcMilling->click();
  ASSERT_FALSE(fe_.boxes.empty());
  EXPECT_EQ(fe_.boxes[0].text, "   Do you want to abort calculations?   ");
  EXPECT_EQ(fe_.boxes[0].caption, "ESC was pressed");
  // An aborted run keeps neither the main paths nor the perimeter layers, and no threads are left.
  EXPECT_FALSE(window_->results.HasPaths());
  EXPECT_TRUE(window_->results.perimeterLayerPaths.empty());
  EXPECT_EQ(Rad_ThreadCount(), 0);
  EXPECT_FALSE(window_->results.calculating);
  answers_ = {Out("aborted.NC")};
  window_->popPPPostproces->trigger();
  // With no paths, post processing opens no dialog. answers_ stays unused and out stays empty.
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.File("out")));

  // This time No lets the same calculation finish. There is one more box, for two in total.
  fe_.PressEscapeAtBarsPoll(1);
  fe_.QueueAnswer(MsgResult::No);
  window_->butCalcMilling->click();
  EXPECT_EQ(fe_.boxes.size(), 2u);
  answers_ = {Out("desk.NC")};
  window_->popPPPostproces->trigger();
  Cli("mill " + Q(cmdtest::Sample("junction8.PRE")) + " -o " + Q(tmp_.File("out/cli.NC")) +
      " --metric");
  // The second layer file must match the CLI's, just as after an undisturbed run.
  cmdtest::ExpectSameFile(tmp_.File("out/desk [2].NC"), tmp_.File("out/cli [2].NC"));
}

TEST_F(Commands, EscapeDuringSimulate) {
  ASSERT_TRUE(window_->Open(cmdtest::Sample("junction8.PRE")));
  window_->butCalcMilling->click();
  window_->butSimulate->click();
  ASSERT_NE(window_->simulation, nullptr);

  fe_.PressEscapeAtBarsPoll(1);
  fe_.QueueAnswer(MsgResult::Yes);
  // A second Simulate is started with ESC at its first poll, answered Yes.
  window_->butSimulate->click();
  EXPECT_EQ(fe_.BoxTexts().back(), "   Do you want to abort calculations?   ");
  // Aborting also discards the simulation from the earlier run.
  EXPECT_EQ(window_->simulation, nullptr);  // the previous one is gone too
  EXPECT_FALSE(simu_Running());
  EXPECT_EQ(simu_JobsHeld(), 0);
  answers_ = {Out("none.STL")};
  window_->mnuFileExportSimu->trigger();
  // With no simulation, the export opens no dialog.
  EXPECT_TRUE(dialogs_.empty());

  // The earlier abort already added a box, so the count is taken here and must rise by exactly
  // one.
  const size_t boxes = fe_.boxes.size();
  fe_.PressEscapeAtBarsPoll(1);
  fe_.QueueAnswer(MsgResult::No);
  window_->butSimulate->click();
  EXPECT_EQ(fe_.boxes.size(), boxes + 1);
  ASSERT_NE(window_->simulation, nullptr);
  answers_ = {Out("desk-sim.STL")};
  window_->mnuFileExportSimu->trigger();
  Cli("simulate " + Q(cmdtest::Sample("junction8.PRE")) + " -o " + Q(tmp_.File("out/cli-sim.STL")));
  cmdtest::ExpectSameFile(tmp_.File("out/desk-sim.STL"), tmp_.File("out/cli-sim.STL"));
}

// A second click, an edit or a menu command while the jobs run neither starts a second
// calculation nor changes the first.
TEST_F(Commands, InputDuringCalculationIsHeldBack) {
  ASSERT_TRUE(window_->Open(cmdtest::Sample("junction8.PRE")));
  const QString offset = window_->edChannelOffset->text();
  int starts = 0;
  // This counter sees only the clicked signals that reach the button.
  QObject::connect(window_->butCalcMilling, &QPushButton::clicked, [&] { ++starts; });
  bool acted = false;
  WhenJobsRun([&] {
    acted = true;
    // This mouse click is swallowed while the jobs run, so it is not counted.
    QTest::mouseClick(window_->butCalcMilling, Qt::LeftButton);  // held back
    window_->butCalcMilling->click();  // reaches the handler, which refuses
    window_->edChannelOffset->setFocus();
    QTest::keyClicks(window_->edChannelOffset, "77");
    // Ctrl+E would open Export Prebench, and close() would shut the window. Neither may take
    // effect.
    QTest::keyClick(window_.get(), Qt::Key_E, Qt::ControlModifier);
    window_->close();
    EXPECT_TRUE(window_->commands->Busy());
  });
  window_->butCalcMilling->click();
  EXPECT_TRUE(acted);
  // Two clicks are counted: the one that started the run and the programmatic click() inside the
  // timer.
  EXPECT_EQ(starts, 2);  // the first click and the programmatic one
  // The "77" typed during the run never reached the field.
  EXPECT_EQ(window_->edChannelOffset->text(), offset);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(dialogs_.empty());  // no Export Prebench dialog
  EXPECT_FALSE(window_->commands->Busy());

  answers_ = {Out("desk.NC")};
  window_->popPPPostproces->trigger();
  Cli("mill " + Q(cmdtest::Sample("junction8.PRE")) + " -o " + Q(tmp_.File("out/cli.NC")) +
      " --metric");
  cmdtest::ExpectSameFile(tmp_.File("out/desk [1].NC"), tmp_.File("out/cli [1].NC"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk [2].NC"), tmp_.File("out/cli [2].NC"));
  // Input works again.
  QTest::keyClicks(window_->edChannelOffset, "1");
  EXPECT_EQ(window_->edChannelOffset->text(), offset + "1");
}

// "Edit file..." hands the file name to the editor as one argument, whatever it holds.
TEST_F(Commands, EditFileReachesTheEditorAsOneArgument) {
  // The name holds an apostrophe, double quotes, a semicolon, spaces and $(x), which a shell would
  // split or expand.
  const std::string file = tmp_.File("out/it's a \"quoted\" name; $(x).NC");
  testsupport::WriteText(file, "G0X0\r\n");
  const std::string script = tmp_.File("my editor.sh");
  const std::string log = tmp_.File("args.txt");
  testsupport::WriteText(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log + "'\n");
  // owner_all gives the owner execute permission, so the script can run.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // The editor path has a space, so it is quoted to stay one program name.
  reg_Set(kRegEditorCommand, "\"" + script + "\"");
  answers_ = {QString::fromStdString(file)};
  window_->popPPEdit->trigger();
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_FALSE(dialogs_[0].save);
  EXPECT_EQ(dialogs_[0].title, "Edit Post Processor file");
  // The editor runs asynchronously, so the test waits up to 10 s for the log. It then waits 100 ms
  // more so the script can finish writing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(log); }, 10000));
  QTest::qWait(100);
  EXPECT_EQ(testsupport::ReadText(log), "1\n" + file + "\n");

  // No editor set: the desktop's application for the file.
  reg_Set(kRegEditorCommand, "");
  answers_ = {QString::fromStdString(file)};
  window_->popPPEdit->trigger();
  EXPECT_EQ(fe_.opened, std::vector<std::string>{file});

  // An editor that does not exist is reported.
  reg_Set(kRegEditorCommand, "/nonexistent/editor --new-window");
  answers_ = {QString::fromStdString(file)};
  window_->popPPEdit->trigger();
  ASSERT_FALSE(fe_.boxes.empty());
  EXPECT_EQ(fe_.boxes.back().text, "   Program not found:   /nonexistent/editor");
  EXPECT_EQ(fe_.boxes.back().caption, "Run Error");
}

TEST_F(Commands, HelpOpensTheManualBesideTheProgram) {
  const std::string folder = tmp_.File("bin");
  std::filesystem::create_directories(folder);
  // The folder exists but holds no manual, so the first trigger must report the full path.
  window_->commands->SetHelpFolder(QString::fromStdString(folder));
  window_->mnuHelp->trigger();
  ASSERT_EQ(fe_.boxes.size(), 1u);
  EXPECT_EQ(fe_.boxes[0].text, "Help file not found (" + folder + "/HelpOnVORNBase.pdf)");
  EXPECT_EQ(fe_.boxes[0].caption, "Error Message");

  // Any file with the right name is enough; its contents are not checked before it is opened.
  testsupport::WriteText(folder + "/HelpOnVORNBase.pdf", "%PDF-1.4\n");
  window_->mnuHelp->trigger();
  EXPECT_EQ(fe_.opened, std::vector<std::string>{folder + "/HelpOnVORNBase.pdf"});
}

// The manual the build typesets lies beside the programs and is a PDF of several pages.
TEST(Manual, BuiltBesideTheProgram) {
  // The manual is looked for in the folder of the desktop program that the build defines.
  const std::filesystem::path pdf =
      std::filesystem::path(VORN_DESKTOP_PATH).parent_path() / "HelpOnVORNBase.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
  const std::string text = testsupport::ReadText(pdf.string());
  // rfind with position 0 only checks the start, so this asserts that the file begins with the PDF
  // header.
  EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
  // The title in the document information, as UTF-16.
  std::string title;
  // Each character is preceded by a zero byte, which is its two-byte big-endian UTF-16 form for
  // this ASCII title.
  for (char c : std::string("Help on VORN Base")) title += std::string(1, '\0') + c;
  EXPECT_NE(text.find("/Title (\xfe\xff" + title + ")"), std::string::npos);
  size_t pages = 0;
  // The trailing newline keeps "/Type /Pages" from being counted as a page.
  for (size_t at = text.find("/Type /Page\n"); at != std::string::npos;
       at = text.find("/Type /Page\n", at + 1)) {
    ++pages;
  }
  EXPECT_GE(pages, 4u);
}

}  // namespace
