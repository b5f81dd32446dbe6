// The work commands end to end through the real main window, the Qt front end and the 3D
// view: every file written is byte-identical to what vornbase-cli writes for the same
// project and settings, and the view shows the results.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/commands/FileDialogs.h"
#include "app/desktop/commands/MainCommands.h"
#include "app/desktop/commands/PrebenchDxfDialog.h"
#include "app/desktop/frontend/QtFrontEnd.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "app/desktop/window/RecentFiles.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"
#include "tests/desktop_commands/CliCompare.h"
#include "tests/support/TestSupport.h"
#include "view/View.h"

namespace {

using testsupport::SourcePath;
using testsupport::TempDir;

using cmdtest::Q;

// Pixels of the picture within `tol` of the colour in every channel.
int CountColour(const QImage& image, const double* rgb, int tol = 40) {
  const QColor c = QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                    static_cast<float>(rgb[2]));
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) <= tol && std::abs(p.green() - c.green()) <= tol &&
          std::abs(p.blue() - c.blue()) <= tol) {
        ++n;
      }
    }
  }
  return n;
}

int CountChanged(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    }
  }
  return n;
}

class MainWindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp_.File("app"));
    std::filesystem::create_directories(tmp_.File("out"));
    div_SetAppFolder(tmp_.File("app"));
    // Millimetres, as the command line is asked for below.
    reg_Init();
    reg_Set(regkey::Metric, true);
    reg_Term();
    Reopen_Clear();
    fe().ResetScript();
    fe().SetUnattended(true);
    fe_Install(&fe());
    cmd_SetFileDialogHook([this](const FILE_DIALOG& d) {
      titles_.push_back(d.title);
      if (answers_.empty()) return QString();
      const QString a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
  }
  void TearDown() override {
    cmd_SetFileDialogHook({});
    window_.reset();
    fe_Install(nullptr);
    div_SetAppFolder("");
  }

  static QtFrontEnd& fe() { return qtfe_Instance(); }

  TfrmMain& Open(const char* sample) {
    window_ = std::make_unique<TfrmMain>(
        QStringList{QString::fromStdString(SourcePath(std::string("samples/") + sample))});
    window_->resize(1280, 900);
    window_->show();
    window_->FirstActivation();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
  }
  template <class T>
  T* Child(const char* name) {
    auto* w = window_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Click(const char* name) {
    auto* b = Child<QAbstractButton>(name);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
  }
  void Trigger(const char* action) { Child<QAction>(action)->trigger(); }
  QImage Picture() {
    View_Redraw();
    QApplication::processEvents();
    return window_->View3D()->grabFramebuffer();
  }
  int Cli(const std::string& args) { return cmdtest::Cli(tmp_, args); }
  QString Out(const std::string& name) { return QString::fromStdString(tmp_.File("out/" + name)); }
  // Runs `action` from inside the window's loop once the jobs of a calculation or of the
  // simulation run and show their bars.
  void WhenJobsRun(std::function<void()> action) {
    auto* poll = new QTimer(window_.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
      if (!CalculateToolPath_Running() && !simu_Running()) return;
      if (!qtfe_Instance().Bars().isVisible()) return;
      poll->stop();
      poll->deleteLater();
      action();
    });
    poll->start();
  }
  void PressEscapeInBars() {
    WhenJobsRun([] { QTest::keyClick(&qtfe_Instance().Bars(), Qt::Key_Escape); });
  }

  TempDir tmp_;
  std::unique_ptr<TfrmMain> window_;
  std::vector<QString> answers_, titles_;
};

// junction8 from Calculate Milling to every export, compared with the command line.
TEST_F(MainWindowCommands, Junction8EndToEnd) {
  TfrmMain& w = Open("junction8.PRE");
  ASSERT_NE(w.Model().base.surface, nullptr);
  // Cutting moves in pure blue and the block boxes clear, so the paths show in their colour.
  struct Restore {
    VIEW saved = View;
    ~Restore() { View = saved; }
  } restore;
  View.feedColor[0] = 0, View.feedColor[1] = 0, View.feedColor[2] = 1;
  View.blockColor[3] = 0.0;
  const QImage before = Picture();
  EXPECT_LT(CountColour(before, View.feedColor), 20);  // the model has no blue

  int barsSeen = 0;
  WhenJobsRun([&] { barsSeen = fe().Bars().BarCount(); });
  Click("butCalcMilling");
  EXPECT_EQ(barsSeen, Rad_JobCount());
  EXPECT_FALSE(fe().Bars().isVisible());
  EXPECT_FALSE(w.Results().calculating);
  ASSERT_EQ(w.Results().layerPaths.size(), 2u);
  EXPECT_EQ(Rad_ThreadCount(), 0);
  const QImage paths = Picture();
  EXPECT_GT(CountColour(paths, View.feedColor), 2000) << "no tool path drawn";

  answers_ = {Out("desk.NC")};
  Trigger("popPPPostproces");
  EXPECT_TRUE(w.statusBar()->currentMessage().contains("estimated machining time"))
      << w.statusBar()->currentMessage().toStdString();

  // The simulated stock stands beside the model: frame both, then compare pictures.
  Click("butSimulate");
  ASSERT_NE(w.SimulationMesh(), nullptr);
  const CTriangleMesh& stock = *w.SimulationMesh();
  const CVec3 lo(std::min(stock.bbMin.x, CVec3(w.Model().base.min).x),
                 std::min(stock.bbMin.y, CVec3(w.Model().base.min).y),
                 std::min(stock.bbMin.z, CVec3(w.Model().base.min).z));
  const CVec3 hi(std::max(stock.bbMax.x, CVec3(w.Model().base.max).x),
                 std::max(stock.bbMax.y, CVec3(w.Model().base.max).y),
                 std::max(stock.bbMax.z, CVec3(w.Model().base.max).z));
  View_ZoomAll(lo, hi);
  const QImage withStock = Picture();
  CTriangleMesh* kept = w.SimulationMesh();
  w.SimulationMesh() = nullptr;
  const QImage withoutStock = Picture();
  w.SimulationMesh() = kept;
  EXPECT_GT(CountChanged(withStock, withoutStock), withStock.width() * withStock.height() / 50)
      << "no simulated stock drawn";

  // The stock in the colours of its deviation from the part, with the legend and figures.
  Trigger("mnuViewDeviation");
  auto* legend = w.findChild<QLabel*>("deviationLegend");
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->isVisible());
  EXPECT_TRUE(legend->text().contains("cut into the part over 0.01 mm"));
  const QString figures = w.statusBar()->currentMessage();
  EXPECT_TRUE(figures.startsWith("Deviation from the part: no cut into it; stock left up to"))
      << figures.toStdString();
  const QImage coloured = Picture();
  EXPECT_GT(CountChanged(coloured, withStock), withStock.width() * withStock.height() / 100)
      << "the stock is not coloured";
  Trigger("mnuViewDeviation");
  EXPECT_FALSE(legend->isVisible());
  EXPECT_LT(CountChanged(Picture(), withStock), withStock.width() * withStock.height() / 1000);

  answers_ = {Out("desk-sim.STL"), Out("desk.STL"), Out("desk-prebench.DXF")};
  Trigger("mnuFileExportSimu");
  // Export Prebench ... from its menu item; its shortcut is Ctrl+E. (Shortcuts need the
  // window to be active, which parallel test runs on one display cannot promise.)
  EXPECT_EQ(Child<QAction>("mnuFileExportPrebench")->shortcut(), QKeySequence("Ctrl+E"));
  Trigger("mnuFileExportPrebench");
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TfrmPrebenchDXF*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("butMakeDXF")->click();
  });
  Click("butPrebenchDXF");
  EXPECT_EQ(titles_,
            (std::vector<QString>{"Save post processed tool path", "Save simulated surface",
                                  "Save surface", "Save Prebench Contour"}));

  const std::string p = Q(cmdtest::Sample("junction8.PRE"));
  Cli("mill " + p + " -o " + Q(tmp_.File("out/cli.NC")) + " --metric");
  Cli("simulate " + p + " -o " + Q(tmp_.File("out/cli-sim.STL")));
  Cli("stl " + p + " -o " + Q(tmp_.File("out/cli.STL")));
  Cli("dxf prebench " + p + " -o " + Q(tmp_.File("out/cli-prebench.DXF")) + " --metric");
  cmdtest::ExpectSameFile(tmp_.File("out/desk [1].NC"), tmp_.File("out/cli [1].NC"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk [2].NC"), tmp_.File("out/cli [2].NC"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk-sim.STL"), tmp_.File("out/cli-sim.STL"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk.STL"), tmp_.File("out/cli.STL"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk-prebench.DXF"), tmp_.File("out/cli-prebench.DXF"));
}

TEST_F(MainWindowCommands, ChannelDxfOnTheChannelSample) {
  TfrmMain& w = Open("channel.PRE");
  answers_ = {Out("desk-channel.DXF")};
  Click("butChannelContour");
  EXPECT_FALSE(w.WireContour().empty());
  EXPECT_FALSE(w.Results().calculating);
  Cli("dxf channel " + Q(cmdtest::Sample("channel.PRE")) + " -o " +
      Q(tmp_.File("out/cli-channel.DXF")) + " --metric");
  cmdtest::ExpectSameFile(tmp_.File("out/desk-channel.DXF"), tmp_.File("out/cli-channel.DXF"));
}

// ESC in the per-job window during Calculate Milling and Simulate: Yes leaves nothing, No
// carries on to the undisturbed result.
TEST_F(MainWindowCommands, EscapeInTheProgressWindow) {
  TfrmMain& w = Open("junction8.PRE");
  fe().QueueAnswer(MsgResult::Yes);
  PressEscapeInBars();
  Click("butCalcMilling");
  ASSERT_FALSE(fe().shownBoxes.empty());
  EXPECT_EQ(fe().shownBoxes.back().text, "   Do you want to abort calculations?   ");
  EXPECT_FALSE(w.Results().HasPaths());
  EXPECT_EQ(Rad_ThreadCount(), 0);
  answers_ = {Out("aborted.NC")};
  Trigger("popPPPostproces");
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.File("out")));

  fe().QueueAnswer(MsgResult::No);
  PressEscapeInBars();
  Click("butCalcMilling");
  ASSERT_EQ(w.Results().layerPaths.size(), 2u);

  fe().QueueAnswer(MsgResult::Yes);
  PressEscapeInBars();
  Click("butSimulate");
  EXPECT_EQ(w.SimulationMesh(), nullptr);
  EXPECT_EQ(simu_JobsHeld(), 0);

  fe().QueueAnswer(MsgResult::No);
  PressEscapeInBars();
  Click("butSimulate");
  ASSERT_NE(w.SimulationMesh(), nullptr);

  answers_ = {Out("desk.NC"), Out("desk-sim.STL")};
  Trigger("popPPPostproces");
  Trigger("mnuFileExportSimu");
  const std::string p = Q(cmdtest::Sample("junction8.PRE"));
  Cli("mill " + p + " -o " + Q(tmp_.File("out/cli.NC")) + " --metric");
  Cli("simulate " + p + " -o " + Q(tmp_.File("out/cli-sim.STL")));
  cmdtest::ExpectSameFile(tmp_.File("out/desk [2].NC"), tmp_.File("out/cli [2].NC"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk-sim.STL"), tmp_.File("out/cli-sim.STL"));
}

// Typing into an input and clicking Calculate Milling again while the jobs run change
// nothing: the result is the command line's.
TEST_F(MainWindowCommands, InputWhileCalculatingIsHeldBack) {
  TfrmMain& w = Open("junction8.PRE");
  auto* thickness = Child<QLineEdit>("edBlockThickness");
  const QString before = thickness->text();
  bool acted = false;
  WhenJobsRun([&] {
    acted = true;
    thickness->setFocus();
    QTest::keyClicks(thickness, "9");
    Click("butCalcMilling");
    Child<QAbstractButton>("butCalcMilling")->click();
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);  // New Prebench
  });
  Click("butCalcMilling");
  EXPECT_TRUE(acted);
  EXPECT_EQ(thickness->text(), before);
  EXPECT_FALSE(w.Modified());
  answers_ = {Out("desk.NC")};
  Trigger("popPPPostproces");
  Cli("mill " + Q(cmdtest::Sample("junction8.PRE")) + " -o " + Q(tmp_.File("out/cli.NC")) +
      " --metric");
  cmdtest::ExpectSameFile(tmp_.File("out/desk [1].NC"), tmp_.File("out/cli [1].NC"));
  cmdtest::ExpectSameFile(tmp_.File("out/desk [2].NC"), tmp_.File("out/cli [2].NC"));
  // Afterwards the edit takes input again, and a change drops the results.
  thickness->setFocus();
  thickness->selectAll();
  QTest::keyClicks(thickness, "200");
  EXPECT_FALSE(w.Results().HasPaths());
}

// F1 opens the manual beside the program; without it the message names the full path.
TEST_F(MainWindowCommands, HelpWithTheManualMissing) {
  TfrmMain& w = Open("junction8.PRE");
  auto* commands = w.findChild<MainCommands*>("mainCommands");
  ASSERT_NE(commands, nullptr);
  const std::string folder = tmp_.File("nohelp");
  std::filesystem::create_directories(folder);
  commands->SetHelpFolder(QString::fromStdString(folder));
  EXPECT_EQ(Child<QAction>("mnuHelp")->shortcut(), QKeySequence(Qt::Key_F1));
  Trigger("mnuHelp");
  ASSERT_FALSE(fe().shownBoxes.empty());
  EXPECT_EQ(fe().shownBoxes.back().text.toStdString(),
            "Help file not found (" + folder + "/HelpOnVORNBase.pdf)");
  EXPECT_EQ(fe().shownBoxes.back().caption, "Error Message");
}

}  // namespace
