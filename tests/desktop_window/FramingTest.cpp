// The view frames everything it draws: at start, after New and Open, after a calculation and
// a simulation, and on Zoom all, in wide and in narrow windows.
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <array>

#include "app/desktop/view/SceneDraw.h"
#include "app/desktop/view/ViewWidget.h"
#include "cam/MillingResults.h"
#include "tests/desktop_window/WindowFixture.h"
#include "view/View.h"

namespace {

// Whether world point p lies inside the view under View's stored matrices.
bool Inside(const CVec3& p) {
  const double in[4] = {p.x, p.y, p.z, 1.0};
  double eye[4] = {}, clip[4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) eye[r] += View.modelview[c * 4 + r] * in[c];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) clip[r] += View.projection[c * 4 + r] * eye[c];
  if (!(clip[3] > 0.0)) return false;
  return std::abs(clip[0] / clip[3]) <= 1.0 && std::abs(clip[1] / clip[3]) <= 1.0;
}

// Every corner of the box around what the view draws is on screen.
::testing::AssertionResult ShowsEverything() {
  CVec3 lo, hi;
  if (!View_SceneBox(View_Scene(), lo, hi)) return ::testing::AssertionFailure() << "empty scene";
  for (int i = 0; i < 8; ++i) {
    const CVec3 p(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    if (!Inside(p))
      return ::testing::AssertionFailure()
             << "corner " << p.x << "," << p.y << "," << p.z << " is off the view ("
             << View.viewport[2] << "x" << View.viewport[3] << ")";
  }
  return ::testing::AssertionSuccess();
}

const std::array<QSize, 3> kShapes = {QSize(1100, 700), QSize(760, 1000), QSize(1600, 480)};

}  // namespace

class FramingTest : public WindowTest {
 protected:
  // The window at `size`: shown under an X server; without one (a GL widget cannot be shown
  // on the offscreen platform) laid out and the view told of its size as showing does.
  void Show(const QSize& size, const QStringList& args = {}) {
    Open(args);
    Resize(size);
  }
  void Resize(const QSize& size) {
    window->resize(size);
    if (QGuiApplication::platformName() != "offscreen") {
      window->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
      QCoreApplication::processEvents();
      return;
    }
    window->layout()->activate();
    QResizeEvent resized(window->View3D()->size(), QSize());
    QCoreApplication::sendEvent(window->View3D(), &resized);
  }
};

TEST_F(FramingTest, TheStartViewShowsTheWholePartInAnyWindowShape) {
  for (const QSize& shape : kShapes) {
    SCOPED_TRACE(shape.width());
    Show(shape);
    EXPECT_TRUE(ShowsEverything());
    window.reset();
  }
}

TEST_F(FramingTest, NewOpenAndZoomAllFrameTheScene) {
  Show(kShapes[1]);
  window->mnuFileNewClick();
  EXPECT_TRUE(ShowsEverything());
  window->OpenProjectWithPrompt(
      QString::fromStdString(testsupport::SourcePath("samples/rooftop.PRE")));
  EXPECT_TRUE(ShowsEverything());
  // The user turns and zooms far in; Zoom all brings everything back.
  View.fovy = 0.2;
  View_Change();
  EXPECT_FALSE(ShowsEverything());
  Click("bZoomAll");
  EXPECT_TRUE(ShowsEverything());
  // After a camera move of the user's own, a resize leaves the camera alone.
  ViewWidget* view = window->View3D();
  QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, view->rect().center());
  QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, view->rect().center());
  View.fovy = 0.2;
  View_Change();
  Resize(kShapes[2]);
  EXPECT_FALSE(ShowsEverything());
}

TEST_F(FramingTest, CalculationAndSimulationFrameTheLayersAndTheBlock) {
  Show(kShapes[0], {QString::fromStdString(testsupport::SourcePath("samples/junction8.PRE"))});
  Child<QPushButton>("butCalcMilling")->click();
  ASSERT_GE(window->Results().layerPaths.size(), 2u);  // drawn side by side
  EXPECT_TRUE(ShowsEverything());
  Child<QPushButton>("butSimulate")->click();
  ASSERT_NE(window->SimulationMesh(), nullptr);
  EXPECT_TRUE(ShowsEverything());
}

TEST_F(FramingTest, TheWindowFitsTheScreenItOpensOn) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const auto fits = [&](const QRect& r) {
    return area.contains(r) && r.width() <= area.width() * 9 / 10 &&
           r.height() <= area.height() * 9 / 10;
  };
  // First start: as large as allowed, on the screen.
  const QRect first = View_FitWindow(QRect(10, 10, 800, 837), false);
  EXPECT_TRUE(fits(first));
  EXPECT_GE(first.width(), area.width() * 8 / 10);
  // A remembered place that fits is kept; one too large or off the screen is fitted.
  const QRect kept(area.left() + 20, area.top() + 30, area.width() / 2, area.height() / 2);
  EXPECT_EQ(View_FitWindow(kept, true), kept);
  EXPECT_TRUE(fits(View_FitWindow(QRect(area.right() + 500, 0, 400, 300), true)));
  EXPECT_TRUE(fits(View_FitWindow(QRect(0, 0, area.width() * 2, area.height() * 2), true)));
  // The window made at first start is placed so.
  Open();
  EXPECT_TRUE(fits(QRect(window->pos(), window->size())))
      << window->width() << "x" << window->height();
  // On a laptop screen or larger the view takes most of the window's width.
  Resize(window->size());
  if (area.width() >= 1280) {
    EXPECT_GT(window->View3D()->width(), window->width() / 2);
  }
}
