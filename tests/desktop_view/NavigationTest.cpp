// Navigation on the real widget: scripted drags in both mouse schemes, the wheel and its
// timer, the zoom window, the view buttons and the Ctrl keys.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QOpenGLContext>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/desktop/view/SceneDraw.h"
#include "app/desktop/view/ViewButtons.h"
#include "app/desktop/view/ViewWidget.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "tests/desktop_view/ViewTestUtil.h"
#include "tests/support/Packed.h"
#include "tests/support/TestSupport.h"
#include "view/Camera.h"

using testsupport::Val;

namespace {

// Copies one of the View record's three-element double arrays into a CVec3, so camera vectors can
// be subtracted and measured.
CVec3 Get(const double (&a)[3]) { return {a[0], a[1], a[2]}; }

// A snapshot of the camera as the global View record holds it. Tests take one before an input and
// one after, then compare them.
struct CAMERA {
  CVec3 eye, center, up;
  double fovy;
};
// Reads View when it is called, so it must be called again after the events to see their effect.
CAMERA Camera() { return {Get(View.eye), Get(View.center), Get(View.up), View.fovy}; }

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The widget needs a window-system GL context (an X server: run under xvfb-run).
      QOpenGLContext probe;
      // The probe context lives only in this block and is destroyed before the widget creates its
      // own. A skip here leaves main_ null, which TearDown checks for.
      if (!probe.create()) GTEST_SKIP() << "no window-system OpenGL context on this platform";
    }
    // The app name and folder are set, and the folder points at the fixture's temporary directory,
    // before View_Init runs.
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
    viewtest::ResetView();
    main_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(main_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    buttons_ = new ViewButtons(main_.get());
    view_ = new ViewWidget(main_.get());
    layout->addWidget(buttons_);
    // The stretch factor of 1 gives all spare height to the view, with the buttons in a row above
    // it.
    layout->addWidget(view_, 1);
    View_Init(main_.get(), view_);
    main_->show();
    // The window must be exposed before the first zoom and redraw, so that the widget has a
    // surface to paint on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    // Frames the box from (-200,-200,0) to (200,200,150), so every test starts from the same
    // camera.
    View_ZoomAll(CVec3(-200, -200, 0), CVec3(200, 200, 150));
    View_Redraw();
  }
  void TearDown() override {
    // Returns early when SetUp skipped before creating the window; View_Init never ran in that
    // case, so View_Term is not called.
    if (!main_) return;
    // Runs while main_ still exists, because resetting main_ deletes view_ and buttons_, its Qt
    // children.
    View_Term();
    main_.reset();
    // Drops the scene's raw pointer to the model before sample_ is destroyed with the fixture.
    View_SetScene(VIEW_SCENE{});
    div_SetAppFolder("");
    div_SetAppBaseName("");
    viewtest::ResetView();
  }
  // Makes two moves: to the midpoint, then to the end. A drag from (300,200) to (330,180) moves
  // through (315,190). Tests that count per-move effects rely on there being exactly two.
  void Drag(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint from, QPoint to) {
    QTest::mousePress(view_, button, mods, from);
    QTest::mouseMove(view_, (from + to) / 2);
    QTest::mouseMove(view_, to);
    QTest::mouseRelease(view_, button, mods, to);
  }
  void Wheel(int delta) {
    // The wheel event is sent at the widget's centre with a vertical angle delta; 120 is one notch
    // in Qt. sendEvent is synchronous, so View has already changed when this returns.
    const QPointF pos(view_->width() / 2.0, view_->height() / 2.0);
    QWheelEvent e(pos, view_->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_, &e);
  }
  // The sample in the view, framed; the fixture keeps its model.
  bool ShowSample(const char* name) {
    // The scene holds only a raw pointer to the model, so sample_ must keep it alive for as long
    // as it is shown.
    sample_ = viewtest::LoadSample(name);
    if (!sample_) return false;
    VIEW_SCENE scene;
    scene.model = sample_.get();
    View_SetScene(scene);
    View_ZoomAll(CVec3(sample_->base.min), CVec3(sample_->base.max));
    return true;
  }
  enum class OP { None, Pan, Rotate };
  // A pan moves the centre and keeps the eye's offset from it; a rotate keeps the centre and
  // changes the offset. Both within 1e-6 means None. fovy is not compared, so a pure zoom also
  // gives None.
  static OP Classify(const CAMERA& a, const CAMERA& b) {
    const bool centerMoved = (a.center - b.center).Length() > 1e-6;
    const bool offsetSame = ((a.eye - a.center) - (b.eye - b.center)).Length() < 1e-6;
    if (centerMoved && offsetSame) return OP::Pan;
    if (!centerMoved && !offsetSame) return OP::Rotate;
    if (!centerMoved && offsetSame) return OP::None;
    return OP::None;  // never both; counted as a failure by the callers' expectations
  }

  // Destroyed last of the members, after the widgets and the model.
  testsupport::TempDir tmp_;
  std::unique_ptr<QWidget> main_;
  // Owned by main_ through Qt parenting; it must not be deleted here.
  ViewWidget* view_ = nullptr;
  ViewButtons* buttons_ = nullptr;
  std::unique_ptr<CPrebenchModel> sample_;
};

// Each case sets the mouse scheme through View.shortcutB, drags, and checks the resulting camera
// change. In the first scheme Shift or Ctrl+Shift with the left button pans and Ctrl rotates. In
// the second the middle button rotates and Ctrl+middle pans. Each case compares against its own
// snapshot, because the camera carries over from case to case.
TEST_F(Navigation, MouseSchemes) {
  struct Case {
    bool schemeB;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    OP op;
  };
  const Case cases[] = {
      {false, Qt::LeftButton, Qt::ShiftModifier, OP::Pan},
      {false, Qt::LeftButton, Qt::ControlModifier, OP::Rotate},
      {false, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, OP::Pan},
      {false, Qt::LeftButton, Qt::NoModifier, OP::None},
      {false, Qt::MiddleButton, Qt::NoModifier, OP::None},
      {true, Qt::MiddleButton, Qt::NoModifier, OP::Rotate},
      {true, Qt::MiddleButton, Qt::ControlModifier, OP::Pan},
      {true, Qt::LeftButton, Qt::ShiftModifier, OP::None},
      {true, Qt::LeftButton, Qt::ControlModifier, OP::None},
  };
  int i = 0;
  for (const Case& c : cases) {
    View.shortcutB = c.schemeB;
    const CAMERA before = Camera();
    Drag(c.button, c.mods, QPoint(300, 200), QPoint(330, 180));
    EXPECT_TRUE(Classify(before, Camera()) == c.op) << "case " << i;
    // After each release no panning, rotating or zooming flag may stay set, no mode may stay
    // armed, and the cursor must be back to id 0.
    EXPECT_EQ(Val(View.panning) + Val(View.rotating) + Val(View.zooming), 0) << "case " << i;
    EXPECT_FALSE(view_->Armed().pan || view_->Armed().rot) << "case " << i;
    EXPECT_EQ(view_->CursorId(), 0);
    ++i;
  }
}

// The pointer moves 40 by 30 pixels, which is 50 pixels in all. The centre must move by 50 times
// the world length of one pixel, and the world point under the press pixel must end up under the
// release pixel.
TEST_F(Navigation, PanDragMovesByThePointerDistance) {
  const QPoint from(300, 200), to(340, 170);
  CVec3 grabbed;
  View_Change();
  ASSERT_TRUE(View_UnProjectTop(View, from.x(), from.y(), 0.0, grabbed));
  // Measured before the drag, so the expected distance uses the scale in force while panning.
  const double perPixel = View_PixelsToWorld(View, 1.0);
  const CVec3 centerBefore = Get(View.center);
  Drag(Qt::LeftButton, Qt::ShiftModifier, from, to);
  CVec3 now;
  ASSERT_TRUE(View_UnProjectTop(View, to.x(), to.y(), 0.0, now));
  EXPECT_NEAR((now - grabbed).Length(), 0.0, 1e-6);  // the grabbed point followed the pointer
  EXPECT_NEAR((Get(View.center) - centerBefore).Length(), 50.0 * perPixel, 1e-6);
}

// The eye offset must turn through sixteen times the angle that the two unprojected points subtend
// at the centre.
TEST_F(Navigation, RotateDragTurnsSixteenTimesTheSubtendedAngle) {
  View_Change();
  const QPoint from(view_->width() / 2, view_->height() / 2), to = from + QPoint(2, 1);
  const CVec3 center = Get(View.center);
  CVec3 a, b;
  View_UnProjectTop(View, from.x(), from.y(), 0.0, a);
  View_UnProjectTop(View, to.x(), to.y(), 0.0, b);
  // Both vectors are normalized, so acos of their dot product is the angle between them in
  // radians.
  const double subtended = std::acos((a - center).Normalized().Dot((b - center).Normalized()));
  const CVec3 eyeBefore = Get(View.eye) - center;
  // One move straight to the end point, so the step is exactly the subtended angle.
  QTest::mousePress(view_, Qt::LeftButton, Qt::ControlModifier, from);
  QTest::mouseMove(view_, to);
  QTest::mouseRelease(view_, Qt::LeftButton, Qt::ControlModifier, to);
  const CVec3 eyeAfter = Get(View.eye) - center;
  EXPECT_NEAR(std::acos(eyeAfter.Normalized().Dot(eyeBefore.Normalized())), 16.0 * subtended, 1e-6);
}

// While a drag moves the camera the view paints the thinned stand-in; a pause with the
// button held and the release both bring the full picture back.
TEST_F(Navigation, DragPaintsTheStandInAndFullDetailWhenItStops) {
  // Painting happens asynchronously, so the test waits until a full picture has been drawn and
  // records its primitive count.
  ASSERT_TRUE(ShowSample("junction8.PRE"));
  View_Redraw();
  QTRY_VERIFY_WITH_TIMEOUT(view_->Lists().Primitives() > 0, 5000);
  const size_t full = view_->Lists().Primitives();
  const QPoint from(view_->width() / 2, view_->height() / 2);
  QTest::mousePress(view_, Qt::LeftButton, Qt::ControlModifier, from);
  QTest::mouseMove(view_, from + QPoint(3, 1));
  QTRY_VERIFY_WITH_TIMEOUT(view_->Lists().Coarse(), 5000);
  EXPECT_LT(view_->Lists().Primitives() * 4, full);
  // Held still: full detail after the pause.
  QTRY_VERIFY_WITH_TIMEOUT(!view_->Lists().Coarse(), 5000);
  EXPECT_EQ(view_->Lists().Primitives(), full);
  // A further move after the pause must switch back to the coarse lists; the release then restores
  // the full count.
  QTest::mouseMove(view_, from + QPoint(6, 2));
  QTRY_VERIFY_WITH_TIMEOUT(view_->Lists().Coarse(), 5000);
  QTest::mouseRelease(view_, Qt::LeftButton, Qt::ControlModifier, from + QPoint(6, 2));
  QTRY_VERIFY_WITH_TIMEOUT(!view_->Lists().Coarse(), 5000);
  EXPECT_EQ(view_->Lists().Primitives(), full);
  // The wheel: coarse while it turns, full once its timer ends the zoom.
  Wheel(120);
  QTRY_VERIFY_WITH_TIMEOUT(view_->Lists().Coarse(), 5000);
  QTRY_VERIFY_WITH_TIMEOUT(!view_->Lists().Coarse(), 5000);
  // wheelZooming is cleared only when the wheel timer ends.
  EXPECT_EQ(Val(View.wheelZooming), 0);
}

TEST_F(Navigation, WheelZoomsByDirectionAndEndsWithTheTimer) {
  // With wheelDirection at -1 one notch lowers fovy by 0.3; at 1 it raises it by 0.3. The test
  // waits for each timer to stop, so the second direction starts a fresh zoom.
  for (int direction : {-1, 1}) {
    View.wheelDirection = direction;
    const double fovy = View.fovy;
    Wheel(120);
    EXPECT_NEAR(Val(View.fovy) - fovy, direction * 0.3, 1e-12) << direction;
    EXPECT_EQ(Val(View.wheelZooming), 1);
    EXPECT_TRUE(view_->Armed().zoom);
    EXPECT_TRUE(view_->WheelTimer()->isActive());
    // While the wheel zoom is armed the cursor id is 3; it returns to 0 when the timer ends.
    EXPECT_EQ(view_->CursorId(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->WheelTimer()->isActive(), 5000);
    EXPECT_EQ(Val(View.wheelZooming), 0);
    EXPECT_FALSE(view_->Armed().zoom);
    EXPECT_EQ(view_->CursorId(), 0);
  }
}

// While the rotate button is held, the wheel must neither change fovy nor start the timer.
TEST_F(Navigation, WheelDuringARotateDragChangesNothing) {
  QTest::mousePress(view_, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
  const double fovy = View.fovy;
  Wheel(120);
  EXPECT_DOUBLE_EQ(Val(View.fovy), fovy);
  EXPECT_FALSE(view_->WheelTimer()->isActive());
  // The button is released so the drag does not carry over into TearDown.
  QTest::mouseRelease(view_, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
}

TEST_F(Navigation, ArmedZoomDragAppliesTheLastWheelStep) {
  view_->ArmZoom();
  // zoomStep stands for the last wheel step. At 0 an armed drag changes nothing; at -12 each of
  // Drag's two moves lowers fovy by 0.3, which is 0.6 in all.
  View.zoomStep = 0;
  const double fovy = View.fovy;
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(200, 200), QPoint(200, 260));
  EXPECT_DOUBLE_EQ(Val(View.fovy), fovy);  // no wheel used yet: nothing
  view_->ArmZoom();
  View.zoomStep = -12;
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(200, 200), QPoint(200, 260));
  EXPECT_NEAR(Val(View.fovy), fovy - 2 * 0.3, 1e-12);  // once per move (two moves)
  EXPECT_FALSE(view_->Armed().zoom);
}

TEST_F(Navigation, ZoomWindowSizeRuleAndArming) {
  const CAMERA before = Camera();
  View_StartWindowZoom();
  EXPECT_TRUE(view_->Armed().window);
  EXPECT_EQ(view_->CursorId(), 4);
  // An 8 by 10 pixel window disarms the mode and leaves the camera unchanged. The 11 by 3 window
  // below does zoom.
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(100, 100), QPoint(108, 110));
  EXPECT_FALSE(view_->Armed().window);
  EXPECT_DOUBLE_EQ(Camera().fovy, before.fovy);
  EXPECT_EQ(Camera().center, before.center);

  // Arming through the button checks it and sets its "tag" property to 1; a completed window zoom
  // unchecks it.
  buttons_->bViewWindow->click();
  EXPECT_TRUE(buttons_->bViewWindow->isChecked());
  EXPECT_EQ(buttons_->bViewWindow->property("tag").toInt(), 1);
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(100, 100), QPoint(111, 103));
  EXPECT_NE(Camera().fovy, before.fovy);
  EXPECT_FALSE(buttons_->bViewWindow->isChecked());
}

TEST_F(Navigation, PanTakesPrecedenceOverAnArmedWindow) {
  View.shortcutB = 0;
  buttons_->bViewWindow->click();
  const CAMERA before = Camera();
  // A Shift drag still pans while the window zoom is armed, and the window mode stays armed
  // afterwards.
  Drag(Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 200), QPoint(320, 220));
  EXPECT_TRUE(Classify(before, Camera()) == OP::Pan);
  EXPECT_TRUE(view_->Armed().window);
}

TEST_F(Navigation, ArmedButtonsDriveAPlainDrag) {
  // Each button arms its mode for a single plain left drag, sets its cursor id (1 for pan, 2 for
  // rotate), and is unchecked once the drag ends.
  buttons_->bViewPan->click();
  EXPECT_TRUE(buttons_->bViewPan->isChecked());
  EXPECT_EQ(view_->CursorId(), 1);
  CAMERA before = Camera();
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(300, 200), QPoint(320, 220));
  EXPECT_TRUE(Classify(before, Camera()) == OP::Pan);
  EXPECT_FALSE(buttons_->bViewPan->isChecked());

  buttons_->bViewRot->click();
  EXPECT_EQ(view_->CursorId(), 2);
  before = Camera();
  Drag(Qt::LeftButton, Qt::NoModifier, QPoint(300, 200), QPoint(320, 220));
  EXPECT_TRUE(Classify(before, Camera()) == OP::Rotate);
  EXPECT_FALSE(buttons_->bViewRot->isChecked());
}

TEST_F(Navigation, ViewAlongMenuAndCtrlKeys) {
  struct Case {
    const char* item;
    CVec3 eyeDir;
  };
  // s is 1/sqrt(3), the component of a unit vector with three equal components.
  const double s = 1.0 / std::sqrt(3.0);
  const Case cases[] = {{"ViewAlongXn", {1, 0, 0}}, {"ViewAlongXp", {-1, 0, 0}},
                        {"ViewAlongYn", {0, 1, 0}}, {"ViewAlongYp", {0, -1, 0}},
                        {"ViewAlongZn", {0, 0, 1}}, {"ViewAlongZp", {0, 0, -1}},
                        {"ViewISO", {s, s, s}},     {"ViewISO1", {-s, -s, s}}};
  for (const Case& c : cases) {
    // Actions are found by object name. Each must leave the eye on the given unit direction from
    // the centre; for example, "ViewAlongXn" puts the eye on +x.
    QAction* a = buttons_->popupViewAlong->findChild<QAction*>(c.item);
    ASSERT_NE(a, nullptr) << c.item;
    a->trigger();
    const CVec3 dir = (Get(View.eye) - Get(View.center)).Normalized();
    EXPECT_NEAR((dir - c.eyeDir).Length(), 0.0, 1e-9) << c.item;
  }
  EXPECT_EQ(buttons_->butViewAlong->toolTip(), "View XY-plane (Ctrl+X)");
  EXPECT_EQ(buttons_->bViewPan->toolTip(), "Pan (Shift+ left mouse button)");

  buttons_->butViewAlong->click();
  EXPECT_NEAR(((Get(View.eye) - Get(View.center)).Normalized() - CVec3(0, 0, 1)).Length(), 0, 1e-9);
  // The view is first turned to a different axis, so the Ctrl+X check below sees a change in
  // lastAxis.
  View_AlongAxis(1);
  EXPECT_TRUE(buttons_->HandleCtrlKey(Qt::Key_X));
  EXPECT_EQ(Val(View.lastAxis), 16);
  EXPECT_TRUE(buttons_->HandleCtrlKey(Qt::Key_W));
  EXPECT_TRUE(view_->Armed().window);
  // An unhandled Ctrl key returns false.
  EXPECT_FALSE(buttons_->HandleCtrlKey(Qt::Key_Q));

  auto model = viewtest::LoadSample("junction2.PRE");
  ASSERT_TRUE(model);
  VIEW_SCENE scene;
  scene.model = model.get();
  View_SetScene(scene);
  EXPECT_TRUE(buttons_->HandleCtrlKey(Qt::Key_A));
  // Zoom all frames everything drawn: the part with its stock box and the apex marker.
  CVec3 lo, hi;
  // The scene box must enclose the part's base box, and Ctrl+A must centre the view on the middle
  // of that box.
  ASSERT_TRUE(View_SceneBox(scene, lo, hi));
  const CVec3 mid = (lo + hi) / 2.0;
  EXPECT_NEAR((Get(View.center) - mid).Length(), 0.0, 1e-9);
  const CVec3 partLo(model->base.min), partHi(model->base.max);
  EXPECT_TRUE(lo.x <= partLo.x && lo.y <= partLo.y && lo.z <= partLo.z);
  EXPECT_TRUE(hi.x >= partHi.x && hi.y >= partHi.y && hi.z >= partHi.z);
  // The scene is cleared before the local model is destroyed at the end of the test.
  View_SetScene(VIEW_SCENE{});
}

TEST_F(Navigation, TermWritesTheViewFileWithThePlacement) {
  main_->resize(700, 500);
  // Processing events lets the resize reach the widgets before View_Term records the window size.
  QApplication::processEvents();
  EXPECT_FALSE(View_Term());
  EXPECT_EQ(Val(View.windowWidth), 700);
  EXPECT_EQ(Val(View.windowHeight), 500);
  EXPECT_EQ(Val(View.paintEnabled), 0);
  const auto bytes = testsupport::ReadBytes(View_FileName());
  // The written file must be exactly 3268 bytes; its leading bytes hold the VIEW record with the
  // stored width.
  ASSERT_EQ(bytes.size(), 3268u);
  VIEW stored;
  std::memcpy(&stored, bytes.data(), sizeof stored);
  EXPECT_EQ(Val(stored.windowWidth), 700);
  EXPECT_GT(std::strlen(View.glVersion), 0u);
  // View_Term is called again in TearDown, so the view is initialized once more here.
  View_Init(main_.get(), view_);  // for TearDown's View_Term
}

}  // namespace

namespace {

TEST_F(Navigation, StalePaintingByteFromAFileDoesNotStopPainting) {
  // With painting set to 1 beforehand, the grab must still paint the blue background, sampled 3
  // pixels in from the top-right corner, and leave painting at 0.
  View.painting = 1;  // as a theme saved at an odd moment could bring it
  View.backgroundColor[0] = 0.0, View.backgroundColor[1] = 0.0, View.backgroundColor[2] = 1.0;
  const QImage image = view_->grabFramebuffer();
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(viewtest::SameColour(viewtest::Pixel(image, image.width() - 3, 3), Qt::blue, 1));
  EXPECT_EQ(Val(View.painting), 0);
}

}  // namespace

namespace {

// The window composes the widget's buffer with its alpha: the translucent raw block must leave
// the picture opaque, or the window shows it discoloured and see-through.
TEST_F(Navigation, PictureWithTheTranslucentBlockIsOpaque) {
  ASSERT_TRUE(ShowSample("junction8.PRE"));
  ASSERT_FALSE(view_->grabFramebuffer().isNull());  // paints the scene into the widget's buffer
  // The buffer's own alpha, as the window composes it (a grabbed image drops it).
  view_->makeCurrent();
  // The buffer's size is in device pixels, so the widget's logical size is scaled by the device
  // pixel ratio.
  const int w = view_->width() * view_->devicePixelRatio();
  const int h = view_->height() * view_->devicePixelRatio();
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  view_->doneCurrent();
  View_SetScene(VIEW_SCENE{});
  int seeThrough = 0;
  // Starting at index 3 and stepping by 4 visits exactly the alpha byte of every RGBA pixel.
  for (size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) ++seeThrough;
  EXPECT_EQ(seeThrough, 0);
}

}  // namespace

namespace {

// The picture lives in a window of its own; what the window system delivers there (a real
// mouse) must drive the view as input sent to the widget does.
TEST_F(Navigation, InputOnThePictureWindowDrivesTheView) {
  QWindow* surface = view_->Surface();
  ASSERT_NE(surface, nullptr);
  const QPointF from(view_->width() / 2.0, view_->height() / 2.0), to = from + QPointF(30, -20);
  const CAMERA before = Camera();
  auto send = [surface](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    // Every event carries the Control modifier and the left button as its cause. The buttons still
    // held are left for the press and move, and none for the release.
    QMouseEvent e(type, at, surface->mapToGlobal(at), Qt::LeftButton, buttons, Qt::ControlModifier);
    QApplication::sendEvent(surface, &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_TRUE(Classify(before, Camera()) == OP::Rotate);
  const double fovy = View.fovy;
  QWheelEvent wheel(from, surface->mapToGlobal(from), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(surface, &wheel);
  EXPECT_NE(Val(View.fovy), fovy);
  // The wheel zoom is allowed to end before TearDown.
  QTRY_VERIFY_WITH_TIMEOUT(!view_->WheelTimer()->isActive(), 5000);
}

// A click into the picture moves the focus to the view, as a click on any widget does: the
// edit being typed in loses it.
TEST_F(Navigation, ClickOnThePictureTakesTheFocus) {
  auto* edit = new QLineEdit(main_.get());
  main_->layout()->addWidget(edit);
  main_->activateWindow();
  edit->setFocus();
  QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 5000);
  // The click goes to the picture's own window at (40,40), not to the widget.
  QTest::mouseClick(view_->Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  QTRY_VERIFY_WITH_TIMEOUT(view_->hasFocus(), 5000);
  EXPECT_FALSE(edit->hasFocus());
}

// Changing a plain widget of the window (a status text, a progress step) repaints that
// widget only: the picture is neither drawn again nor composed with it.
TEST_F(Navigation, RepaintingOtherWidgetsLeavesThePictureAlone) {
  ASSERT_TRUE(ShowSample("junction8.PRE"));
  View_Redraw();
  QTRY_VERIFY_WITH_TIMEOUT(view_->Lists().Primitives() > 0, 5000);
  // The pause lets pending frames finish before frames are counted.
  QTest::qWait(200);
  int frames = 0;
  QObject::connect(view_, &ViewWidget::frameSwapped, [&frames] { ++frames; });
  auto* label = new QLabel(main_.get());
  main_->layout()->addWidget(label);
  QTest::qWait(200);  // the new layout's frame
  // The counter is reset after the layout change, so only the label updates are measured.
  // repaint() paints each label update synchronously.
  frames = 0;
  for (int i = 0; i < 20; ++i) {
    label->setText(QString("step %1").arg(i));
    label->repaint();
  }
  QTest::qWait(100);
  EXPECT_EQ(frames, 0);
  View_Redraw();
  // A single View_Redraw must swap exactly one frame.
  QTRY_VERIFY_WITH_TIMEOUT(frames == 1, 5000);
}

// The zoom window's outline shows over the picture, and the picture shows inside it.
TEST_F(Navigation, ZoomWindowOutlineShowsOverThePicture) {
  View.backgroundColor[0] = 0.0, View.backgroundColor[1] = 0.0, View.backgroundColor[2] = 1.0;
  View_Redraw();
  QTest::qWait(200);
  view_->ArmWindow();
  // The window spans x from 60 to 260 and y from 50 to 190. So (160,50) lies on the top edge,
  // (60,120) on the left edge, (160,120) inside, and (300,250) outside.
  const QPoint from(60, 50), to(260, 190);
  QTest::mousePress(view_, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view_, to);
  QTest::qWait(200);
  // grabWindow takes the main window's id, so the view's origin is mapped into main_ coordinates.
  const QPoint at = view_->mapTo(main_.get(), QPoint(0, 0));
  const QImage shot =
      view_->screen()
          ->grabWindow(main_->winId(), at.x(), at.y(), view_->width(), view_->height())
          .toImage();
  // The release comes after the grab, because releasing ends the zoom window and removes its
  // outline.
  QTest::mouseRelease(view_, Qt::LeftButton, Qt::NoModifier, to);
  ASSERT_FALSE(shot.isNull());
  const QColor frame = view_->palette().color(QPalette::Highlight);
  // Positions are logical pixels; they are scaled by the shot's device pixel ratio to index the
  // image.
  const double r = shot.devicePixelRatio();
  auto pixel = [&](int x, int y) { return viewtest::Pixel(shot, int(x * r), int(y * r)); };
  EXPECT_TRUE(viewtest::SameColour(pixel(160, 50), frame, 12)) << "top edge";
  EXPECT_TRUE(viewtest::SameColour(pixel(60, 120), frame, 12)) << "left edge";
  EXPECT_TRUE(viewtest::SameColour(pixel(160, 120), Qt::blue, 12)) << "inside";
  EXPECT_TRUE(viewtest::SameColour(pixel(300, 250), Qt::blue, 12)) << "outside";
}

}  // namespace
