// The view of a shown window under a real X server with GL: what the screen shows while the
// user turns, pans and zooms, read back from the screen itself (not re-rendered).
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <thread>

#include "app/desktop/dialogs/ViewSettingsDialog.h"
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
    QSignalSpy frames(window->View3D(), &ViewWidget::frameSwapped);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A software renderer on a busy machine may take a while over the first picture: the
    // checks below are about what the view shows once it has one.
    if (frames.isEmpty()) {
      EXPECT_TRUE(frames.wait(20000)) << "the view never showed a picture";
    }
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

// The theme picked in View Settings shows in the window's view: the neutral light one as a
// gradient, lighter at the top, behind the part; the default one as its plain colour, before
// and after.
TEST_F(LiveViewTest, TheLightThemeShowsAGradientBehindThePart) {
  ViewWidget* view = ShowWindow();
  const auto grab = [view] {
    const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
    return view->screen()
        ->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(), view->height())
        .toImage();
  };
  const auto pick = [&](const QString& theme) {
    QTimer::singleShot(0, [theme] {
      auto* dialog = qobject_cast<TfrmViewSettings*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* box = dialog->findChild<QComboBox*>("cbShippedTheme");
      const int index = box->findText(theme);
      ASSERT_GE(index, 0) << theme.toStdString();
      box->setCurrentIndex(index);
      emit box->activated(index);
      QTest::mouseClick(dialog->findChild<QPushButton*>("butClose"), Qt::LeftButton);
    });
    Action("mnuViewSettings")->trigger();
    Idle(300);
    return grab();
  };
  const QImage classic = grab();
  ASSERT_FALSE(classic.isNull());
  const QColor plain(49, 191, 67);  // the record's default background
  const auto isPlain = [&](const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - plain.red()) <= 1 && std::abs(c.green() - plain.green()) <= 1 &&
           std::abs(c.blue() - plain.blue()) <= 1;
  };
  // The empty part: pixels of the top and bottom bands of the right side that show the plain
  // default background.
  std::vector<QPoint> top, bottom;
  const int w = classic.width(), h = classic.height();
  for (int x = w - 60; x < w; x += 3)
    for (int d = 2; d < 22; d += 2) {
      if (isPlain(classic, x, d)) top.emplace_back(x, d);
      if (isPlain(classic, x, h - 1 - d)) bottom.emplace_back(x, h - 1 - d);
    }
  ASSERT_GT(top.size(), 50u);
  ASSERT_GT(bottom.size(), 50u);

  const QImage light = pick("Neutral light");
  const auto meanLight = [&light](const std::vector<QPoint>& points) {
    double sum = 0;
    for (const QPoint& p : points) {
      const QColor c = light.pixelColor(p);
      sum += c.red() + c.green() + c.blue();
    }
    return sum / static_cast<double>(points.size());
  };
  EXPECT_GT(meanLight(top), meanLight(bottom) + 60);
  EXPECT_GT(meanLight(bottom), 3 * 170);  // light at both ends
  // The part stays in front of the gradient: the middle of the view still shows it.
  const QColor middle = light.pixelColor(w / 2, h / 2);
  const QColor lightMiddle =
      QColor::fromRgbF(View.backgroundColor[0], View.backgroundColor[1], View.backgroundColor[2]);
  EXPECT_GT(std::abs(middle.red() - lightMiddle.red()) +
                std::abs(middle.green() - lightMiddle.green()) +
                std::abs(middle.blue() - lightMiddle.blue()),
            24);

  const QImage again = pick("Classic (default)");
  for (const auto* band : {&top, &bottom})
    for (const QPoint& p : *band)
      ASSERT_TRUE(isPlain(again, p.x(), p.y())) << p.x() << "," << p.y();
}
