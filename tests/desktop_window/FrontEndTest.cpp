// The Qt front end: status progress with ESC and dropped clicks, the per-job window,
// message boxes and starting programs.
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/desktop/frontend/MultiProgressBars.h"
#include "app/desktop/frontend/StatusPanels.h"
#include "tests/desktop_window/WindowFixture.h"

namespace {

// A click on the check box's indicator.
void PostClick(QWidget* w) {
  const QPointF at(6, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void PostKey(QWidget* w, int key) {
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

}  // namespace

TEST_F(WindowTest, StatusProgressScaleSitsOverPanelFourWithTextInPanelFive) {
  TfrmMain& w = Open();
  QProgressBar* bar = fe().StatusProgressBar();
  ASSERT_NE(bar, nullptr);
  StatusPanels* panels = w.StatusPanelRow();
  EXPECT_EQ(bar->parentWidget(), panels);
  EXPECT_EQ(bar->x(), 302 + 4 * 222 - 222 * 1 + 1);  // sum of panels 0..3, plus 1
  EXPECT_EQ(bar->width(), 222 - 3);
  pbarStatus_Init("Working", 4);
  EXPECT_EQ(bar->maximum(), 7500);
  EXPECT_EQ(panels->Text(5), "Working");
  EXPECT_FALSE(bar->isHidden());
  pbarStatus_Position(2);
  EXPECT_EQ(bar->value(), 5000);
  pbarStatus_Position(3);
  EXPECT_EQ(bar->value(), 7500);
  pbarStatus_Position(9);
  EXPECT_EQ(bar->value(), bar->maximum());  // shown full
  EXPECT_FALSE(pbarStatus_Position(7, 5));
  EXPECT_EQ(bar->value(), bar->maximum());
  pbarStatus_Position(10, 5);
  pbarStatus_Term();
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(panels->Text(5), "");
  DisplayHint("Pick a point");
  EXPECT_EQ(panels->Text(5), "Pick a point");
  DisplayHintClear();
  EXPECT_EQ(panels->Text(5), "");
}

// Each paint of the status row composes the whole window again: a burst of progress steps
// and texts is shown a few times a second, the latest values always, and nothing is left
// unshown once the burst is over.
TEST_F(WindowTest, StatusRowShowsABurstOfStepsAFewTimesASecond) {
  TfrmMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  StatusPanels* panels = w.StatusPanelRow();
  QProgressBar* bar = fe().StatusProgressBar();
  ASSERT_TRUE(panels && bar);
  struct PAINTS : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::Paint;
      return false;
    }
  } paints;
  bar->installEventFilter(&paints);
  QElapsedTimer clock;
  clock.start();
  pbarStatus_Init("Burst", 1000);
  for (int i = 0; i < 1000; ++i) {
    pbarStatus_Position(i);
    EXPECT_EQ(bar->value(), static_cast<int>(i * (10000.0 / 1000)));  // always current
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double seconds = clock.elapsed() / 1000.0;
  EXPECT_EQ(panels->Text(5), "Burst");
  pbarStatus_Term();
  EXPECT_EQ(panels->Text(5), "");
  EXPECT_GE(paints.n, 1);
  EXPECT_LE(paints.n, static_cast<int>(seconds * 4) + 2) << "over " << seconds << " s";
  // The row's last change is painted shortly after the burst.
  QTRY_VERIFY_WITH_TIMEOUT(panels->updatesEnabled(), 1000);
  DisplayHint("Pick a point");
  QTRY_VERIFY_WITH_TIMEOUT(panels->updatesEnabled(), 1000);
  EXPECT_EQ(panels->Text(5), "Pick a point");
  DisplayHintClear();
}

TEST_F(WindowTest, EscDuringLongWorkAbortsAndClicksMeanwhileDoNothing) {
  TfrmMain& w = Open();
  auto* button = Child<QCheckBox>("cbMillPerimeter");
  QSignalSpy clicked(button, &QCheckBox::clicked);
  pbarStatus_Init("Long work", 1000);
  int stoppedAt = -1;
  // One step a millisecond: the window's events run every 50 ms, so ESC stops the loop
  // within that time, and the click is swallowed (also when it is still queued at the end).
  for (int i = 0; i < 1000; ++i) {
    if (i == 10) {
      PostClick(button);
      PostKey(&w, Qt::Key_Escape);
    }
    if (pbarStatus_Position(i)) {
      stoppedAt = i;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pbarStatus_Term();
  EXPECT_GE(stoppedAt, 10);
  EXPECT_LE(stoppedAt, 10 + 150);
  EXPECT_EQ(clicked.count(), 0);

  // A click queued during the last stretch of the work is swallowed as well.
  pbarStatus_Init("Short work", 10);
  pbarStatus_Position(1);
  PostClick(button);
  pbarStatus_Position(2);
  pbarStatus_Term();
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 0);
  // Afterwards clicks work again.
  PostClick(button);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(WindowTest, PerJobWindowBarsAndEscAbort) {
  Open();
  ShowBars("Tool path calculation", 3);
  TfrmMultiProgressBars& bars = fe().Bars();
  ASSERT_EQ(bars.BarCount(), 3);
  EXPECT_EQ(bars.Bar(0)->geometry(), QRect(10, 10, 500, 10));
  EXPECT_EQ(bars.Bar(2)->y(), 40);
  EXPECT_EQ(bars.size(), QSize(10 + 500 + 40, 40 + 10 + 80));
  EXPECT_EQ(bars.windowTitle(), "Tool path calculation");
  EXPECT_TRUE(bars.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(bars.isModal());
  SetBarPos(1, 40);
  SetBarPos(7, 99);  // ignored
  EXPECT_EQ(bars.Bar(1)->value(), 40);
  EXPECT_FALSE(Abort());
  QTest::keyClick(&bars, Qt::Key_Escape);
  EXPECT_TRUE(bars.isVisible());  // ESC asks to stop; it does not close the window
  EXPECT_TRUE(Abort());
  EXPECT_FALSE(Abort());  // once
  // ESC in the main window while the jobs run stops them too.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(Abort());
  CloseBars();
  EXPECT_EQ(bars.BarCount(), 0);
  EXPECT_FALSE(bars.isVisible());
}

TEST_F(WindowTest, MessagesArePlainTextWithTheirCaptionAndIcon) {
  Open();
  eah_Message("<b>not bold</b> & <i>kept</i>");
  ASSERT_EQ(fe().shownBoxes.size(), 1u);
  const auto& box = fe().shownBoxes[0];
  EXPECT_EQ(box.text, "<b>not bold</b> & <i>kept</i>");
  EXPECT_EQ(box.caption, "Error Message");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.format, Qt::PlainText);
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(WindowTest, ProgramGetsAFileNameWithBlanksAndQuotesAsOneArgument) {
  const std::string name = dir.File("a b'\"; c.NC");
  exe_RunEXE("/usr/bin/touch", name);
  QTRY_VERIFY(std::filesystem::exists(name));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  fe().ResetScript();
  exe_RunEXE(dir.File("no-such-program"), name);
  ASSERT_EQ(fe().shownBoxes.size(), 1u);
  EXPECT_EQ(fe().shownBoxes[0].caption, "Run Error");
}

TEST_F(WindowTest, MissingHelpFileIsReported) {
  eah_ViewHTML("HelpOnVORNBase.pdf", dir.path().string());
  ASSERT_EQ(fe().shownBoxes.size(), 1u);
  EXPECT_EQ(fe().shownBoxes[0].text,
            QString::fromStdString("Help file not found (" + dir.File("HelpOnVORNBase.pdf") + ")"));
}
