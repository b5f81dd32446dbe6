// The view of a shown window under a real X server with GL: what the screen shows while the
// user turns, pans and zooms, read back from the screen itself (not re-rendered).
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <thread>

#include "app/desktop/view/ViewWidget.h"
#include "tests/desktop_window/WindowFixture.h"
#include "view/View.h"

namespace {

// Waits `ms` while the event loop runs (timers fire, paints happen).
void Idle(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

QtMessageHandler g_previous = nullptr;
int g_recursiveRepaints = 0;
void CountRecursiveRepaints(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  if (msg.contains("Recursive repaint")) ++g_recursiveRepaints;
  if (g_previous) g_previous(type, context, msg);
}

}  // namespace

class LiveViewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs an X server";
    g_recursiveRepaints = 0;
    g_previous = qInstallMessageHandler(CountRecursiveRepaints);
  }
  void TearDown() override {
    if (g_previous) qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    WindowTest::TearDown();
  }
  ViewWidget* ShowWindow() {
    Open();
    window->resize(1100, 700);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Idle(300);
    return window->View3D();
  }
  // The fraction of the view's pixels on screen that are pure black.
  double BlackShare(ViewWidget* view) {
    const QPixmap shot = view->screen()->grabWindow(
        view->window()->winId(), view->mapTo(view->window(), QPoint(0, 0)).x(),
        view->mapTo(view->window(), QPoint(0, 0)).y(), view->width(), view->height());
    const QImage image = shot.toImage();
    if (image.isNull()) return 1.0;
    long black = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4)
        if ((image.pixel(x, y) & 0xFFFFFF) == 0) ++black;
    return double(black) / double(((image.height() + 3) / 4) * ((image.width() + 3) / 4));
  }
};

TEST_F(LiveViewTest, TurningNeverLeavesTheViewBlack) {
  ViewWidget* view = ShowWindow();
  ASSERT_LT(BlackShare(view), 0.5);
  const QPoint c = view->rect().center();
  // Press, move, hold still with the button down, release.
  QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, c);
  for (int i = 1; i <= 10; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(c + QPoint(6 * i, 3 * i)),
                     view->mapToGlobal(QPointF(c + QPoint(6 * i, 3 * i))), Qt::LeftButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(view, &move);
    Idle(15);
  }
  for (int t = 0; t < 6; ++t) {
    Idle(100);
    EXPECT_LT(BlackShare(view), 0.5) << "holding still, " << (t + 1) * 100 << " ms";
  }
  QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, c + QPoint(60, 30));
  for (int t = 0; t < 4; ++t) {
    Idle(100);
    EXPECT_LT(BlackShare(view), 0.5) << "after release, " << (t + 1) * 100 << " ms";
  }
  // A quick press-move-release.
  for (int round = 0; round < 5; ++round) {
    QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, c);
    QMouseEvent move(QEvent::MouseMove, QPointF(c + QPoint(20, 5)),
                     view->mapToGlobal(QPointF(c + QPoint(20, 5))), Qt::LeftButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, c + QPoint(20, 5));
    Idle(60);
    EXPECT_LT(BlackShare(view), 0.5) << "quick turn " << round;
  }
  // Wheel notches and the wheel timer's end.
  for (int n = 0; n < 4; ++n) {
    QWheelEvent wheel(QPointF(c), view->mapToGlobal(QPointF(c)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    Idle(50);
    EXPECT_LT(BlackShare(view), 0.5) << "wheel " << n;
  }
  Idle(400);
  EXPECT_LT(BlackShare(view), 0.5) << "after the wheel timer";
  EXPECT_EQ(g_recursiveRepaints, 0);
}

// At first start (no files at all) the view shows the default part, not just its background.
TEST_F(LiveViewTest, TheFirstStartShowsThePart) {
  ViewWidget* view = ShowWindow();
  const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
  const QImage image =
      view->screen()
          ->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(), view->height())
          .toImage();
  ASSERT_FALSE(image.isNull());
  const QColor background =
      QColor::fromRgbF(View.backgroundColor[0], View.backgroundColor[1], View.backgroundColor[2]);
  long part = 0, all = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4, ++all) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          24)
        ++part;
    }
  EXPECT_GT(part, all / 10) << "the view shows little but its background";
}
