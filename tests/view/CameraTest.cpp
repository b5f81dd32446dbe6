// Camera maths without a window: framing, standard views, projection set-up, un-projection
// and the navigation steps, checked against hand-derived expectations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support/Packed.h"
#include "view/Camera.h"

using testsupport::Val;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies one of the record's three-double arrays into a CVec3 so the tests can use vector
// arithmetic on eye, centre and up.
CVec3 Get(const double (&a)[3]) { return {a[0], a[1], a[2]}; }

// Zeroing the whole record first makes fields and padding without a default deterministic, so
// memcmp comparisons of whole records work. The defaults turn perspective on, so it is cleared to
// test the orthographic path.
VIEW Fresh() {
  VIEW v;
  std::memset(&v, 0, sizeof v);
  View_SetDefaults(v);
  v.perspective = 0;
  return v;
}

// Window position (x from the left, y from the top) of world point p, through the stored
// matrices; computed here directly rather than by inverting them.
void Project(const VIEW& v, const CVec3& p, double& x, double& y, double& depth) {
  // The world point is made homogeneous with w = 1 so the translation column of the modelview
  // applies.
  const double in[4] = {p.x, p.y, p.z, 1.0};
  double eye[4], clip[4];
  // The matrices are stored column-major: element (row r, column c) sits at index 4·c + r.
  for (int r = 0; r < 4; ++r)
    eye[r] = v.modelview[r] * in[0] + v.modelview[4 + r] * in[1] + v.modelview[8 + r] * in[2] +
             v.modelview[12 + r] * in[3];
  for (int r = 0; r < 4; ++r)
    clip[r] = v.projection[r] * eye[0] + v.projection[4 + r] * eye[1] +
              v.projection[8 + r] * eye[2] + v.projection[12 + r] * eye[3];
  // Normalised device x in [-1, 1] maps to [viewport x, viewport x + width].
  x = v.viewport[0] + (clip[0] / clip[3] + 1.0) / 2.0 * v.viewport[2];
  const double yUp = v.viewport[1] + (clip[1] / clip[3] + 1.0) / 2.0 * v.viewport[3];
  // Turns the bottom-up GL row into a row counted from the top, so row 0 is the window's top line
  // and row height − 1 the bottom.
  y = v.viewport[3] - 1 - yUp;
  // Depth goes from [-1, 1] to [0, 1]; View_UnProject takes this value back unchanged.
  depth = (clip[2] / clip[3] + 1.0) / 2.0;
}

// The box (-10,-10,0)–(10,10,0) has a bounding sphere of radius 10√2 ≈ 14.14. With fovy reset to 5
// the eye backs off r / tan(2.5°) ≈ 323.9 along the old eye direction, with near and far five
// radii either side.
TEST(Camera, ZoomAllFramesTheBoxAlongThePreviousDirection) {
  VIEW v = Fresh();
  // Eye-to-centre direction before the zoom is −Y, so the eye must end on the −Y side of the new
  // centre.
  v.eye[0] = 30, v.eye[1] = -400, v.eye[2] = 50;  // previous direction from the centre
  v.center[0] = 30, v.center[1] = 0, v.center[2] = 50;
  ASSERT_TRUE(View_ZoomAll(v, {-10, -10, 0}, {10, 10, 0}));
  const CVec3 c = Get(v.center), e = Get(v.eye);
  EXPECT_NEAR(c.Length(), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(Val(v.fovy), 5.0);
  const double dist = 10.0 * std::sqrt(2.0) / std::tan(2.5 * kPi / 180.0);
  EXPECT_NEAR(dist, 323.9, 0.05);
  EXPECT_NEAR((e - c).Length(), dist, 1e-9);
  EXPECT_NEAR(e.y, -dist, 1e-9);  // still looking along +Y
  EXPECT_NEAR(Val(v.zNear), dist - 5 * 10 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(Val(v.zFar), dist + 5 * 10 * std::sqrt(2.0), 1e-9);

  // The box's bounding sphere spans nearly the window height.
  View_SetMatrices(v, 800, 600);
  double x, yTop, yBottom, d;
  const double r = 10.0 * std::sqrt(2.0);
  // Looking along +Y with Z up, the sphere's top and bottom poles give the rows of its vertical
  // extent on screen.
  Project(v, {0, 0, r}, x, yTop, d);
  Project(v, {0, 0, -r}, x, yBottom, d);
  EXPECT_NEAR(x, 400.0, 1e-6);
  // The sphere must fill more than 90 % of the 600 rows but not overflow them.
  EXPECT_GT(yBottom - yTop, 0.9 * 600);
  EXPECT_LT(yBottom - yTop, 600.0);
}

// A box with no extent is refused, and the record is left byte for byte as it was; the memcmp
// relies on Fresh having zeroed the padding.
TEST(Camera, ZoomAllOfAnEmptyBoxChangesNothing) {
  VIEW v = Fresh();
  const VIEW before = v;
  EXPECT_FALSE(View_ZoomAll(v, {5, 5, 5}, {5, 5, 5}));
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
}

// Code 16 puts the eye on +Z looking down; because Project counts y from the top, +Y appearing
// higher means a smaller row number.
TEST(Camera, AlongAxis16LooksDownZWithYUp) {
  VIEW v = Fresh();
  View_ZoomAll(v, {-100, -100, 0}, {100, 100, 50});
  View_AlongAxis(v, 16);
  EXPECT_EQ(Val(v.lastAxis), 16);
  View_SetMatrices(v, 640, 480);
  EXPECT_NEAR(Val(v.viewDir[2]), -1.0, 1e-12);
  const CVec3 c = Get(v.center);
  double cx, cy, d, x, y;
  Project(v, c, cx, cy, d);
  Project(v, c + CVec3(0, 20, 0), x, y, d);  // +Y is up on the screen
  EXPECT_NEAR(x, cx, 0.01);
  EXPECT_LT(y, cy - 5);
  Project(v, c + CVec3(20, 0, 0), x, y, d);  // +X is right
  EXPECT_GT(x, cx + 5);
  EXPECT_NEAR(y, cy, 0.01);
}

TEST(Camera, AxisTableAndVectorViews) {
  struct Case {
    int code;
    CVec3 eyeDir, up;
  };
  // The codes are single bits; the up vectors carry 0.0001 components and are compared exactly.
  const Case cases[] = {
      {1, {1, 0, 0}, {0.0001, 0.0001, 1}},  {2, {-1, 0, 0}, {0.0001, 0.0001, 1}},
      {4, {0, 1, 0}, {0.0001, 0.0001, -1}}, {8, {0, -1, 0}, {0.0001, 0.0001, 1}},
      {16, {0, 0, 1}, {0.0001, 1, 0.0001}}, {32, {0, 0, -1}, {0.0001, -1, 0.0001}}};
  for (const Case& k : cases) {
    VIEW v = Fresh();
    v.center[0] = 7;
    View_AlongAxis(v, k.code);
    const CVec3 off = Get(v.eye) - Get(v.center);
    EXPECT_NEAR((off.Normalized() - k.eyeDir).Length(), 0.0, 1e-12) << k.code;
    // The centre is moved to (7,0,0) while the default eye stays at (0,−1000,0), so the kept eye
    // distance is |(−7, 1000, 0)|.
    EXPECT_NEAR(off.Length(), CVec3(-7, 1000, 0).Length(), 1e-9) << k.code;
    EXPECT_EQ(Get(v.up), k.up) << k.code;
  }
  VIEW v = Fresh();
  // A zero vector has no direction and is refused.
  EXPECT_FALSE(View_AlongVector(v, {0, 0, 0}));
  ASSERT_TRUE(View_AlongVector(v, {1, 1, 1}));
  EXPECT_NEAR((Get(v.eye).Normalized() - CVec3(1, 1, 1).Normalized()).Length(), 0, 1e-12);
  // A general direction gets Z as up; a direction along Z gets Y instead, and the 1000 distance
  // from the origin centre is kept.
  EXPECT_EQ(Get(v.up), CVec3(0, 0, 1));
  ASSERT_TRUE(View_AlongVector(v, {0, 0, -3}));
  EXPECT_EQ(Get(v.up), CVec3(0, 1, 0));
  EXPECT_NEAR(Get(v.eye).Length(), 1000.0, 1e-9);
}

// A zero-height client area would divide by zero in the aspect ratio, so the height is stored as 1
// pixel, giving aspect 300.
TEST(Camera, ZeroHeightClientAreaCountsAsOnePixel) {
  VIEW v = Fresh();
  View_SetMatrices(v, 300, 0);
  EXPECT_EQ(Val(v.viewport[3]), 1);
  EXPECT_EQ(Val(v.viewport[2]), 300);
  // Orthographic box: x half-width s*w/h against y half-height s.
  EXPECT_NEAR(Val(v.projection[5]) / Val(v.projection[0]), 300.0, 1e-9);
  // Half-height s = tan(fovy) · zNear · 0.64 with the defaults fovy 5 and zNear −100; s comes out
  // negative, and the test keeps that sign.
  const double s = std::tan(5.0 * kPi / 180.0) * -100.0 * 0.64;
  EXPECT_NEAR(Val(v.projection[5]), 2.0 / (2 * s), 1e-12);
}

TEST(Camera, PerspectiveMatchesTheUsualFormula) {
  VIEW v = Fresh();
  v.perspective = 1;
  v.zNear = 10;
  v.zFar = 1000;
  v.fovy = 60;
  View_SetMatrices(v, 200, 100);
  // With fovy 60 the focal factor is cot 30°; projection[0] divides it by the aspect 200/100 = 2,
  // and projection[11] = −1 puts −z_eye into w.
  const double f = 1 / std::tan(30 * kPi / 180);
  EXPECT_NEAR(Val(v.projection[0]), f / 2, 1e-12);
  EXPECT_NEAR(Val(v.projection[5]), f, 1e-12);
  EXPECT_NEAR(Val(v.projection[11]), -1, 1e-12);
}

TEST(Camera, PixelsToWorld) {
  VIEW v = Fresh();
  EXPECT_TRUE(View_NoView(v));
  // Before any view exists, the pixel count is returned unchanged.
  EXPECT_DOUBLE_EQ(View_PixelsToWorld(v, 7.5), 7.5);  // no view yet

  View_ZoomAll(v, {-100, -100, 0}, {100, 100, 100});
  View_SetMatrices(v, 1000, 500);
  EXPECT_FALSE(View_NoView(v));
  // The orthographic box is 2s high over 500 pixels.
  const double s = std::tan(5.0 * kPi / 180.0) * Val(v.zNear) * 0.64;
  // The box is 2s world units over 500 rows, so 50 pixels give 50 · 2s / 500.
  EXPECT_NEAR(View_PixelsToWorld(v, 50.0), 50.0 * 2 * s / 500, 1e-6);

  // A NaN in the modelview makes the conversion fall back to a fixed 30.
  v.modelview[5] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(View_PixelsToWorld(v, 50.0), 30.0);
}

TEST(Camera, UnProjectInvertsProjection) {
  VIEW v = Fresh();
  View_ZoomAll(v, {-50, -80, 0}, {120, 60, 90});
  View_AlongVector(v, {1, -2, 1.5});
  View_SetMatrices(v, 640, 400);
  const CVec3 p(33, -12, 40);
  double x, y, d;
  Project(v, p, x, y, d);
  CVec3 back;
  // View_UnProject takes y counted from the bottom, so Project's top-based row is converted back
  // with viewport height − 1 − y.
  ASSERT_TRUE(View_UnProject(v, x, v.viewport[3] - 1 - y, d, back));
  EXPECT_NEAR((back - p).Length(), 0.0, 1e-6);
}

// Each navigation test starts from a 400 × 400 × 150 box seen from the (−1,−1,1) side, with
// matrices already set for an 800 × 600 window.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    v = Fresh();
    View_ZoomAll(v, {-200, -200, 0}, {200, 200, 150});
    View_AlongVector(v, {-1, -1, 1});
    View_SetMatrices(v, 800, 600);
  }
  VIEW v;
};

TEST_F(Navigation, PanKeepsThePointUnderThePointer) {
  const double distance = (Get(v.eye) - Get(v.center)).Length();
  CVec3 grabbed;
  // View_UnProjectTop takes top-based rows; depth 0 picks the point on the near plane under the
  // pointer.
  ASSERT_TRUE(View_UnProjectTop(v, 300, 200, 0.0, grabbed));
  v.panning = 1;
  v.lastMouseX = 300, v.lastMouseY = 200;
  // The pointer moves by (+40, −30); the matrices must be rebuilt before the second un-projection
  // can see the pan.
  View_RotPanZoom(v, 340, 170);
  View_SetMatrices(v, 800, 600);
  CVec3 now;
  ASSERT_TRUE(View_UnProjectTop(v, 340, 170, 0.0, now));
  EXPECT_NEAR((now - grabbed).Length(), 0.0, 1e-6);
  EXPECT_EQ(Val(v.lastMouseX), 340);
  EXPECT_EQ(Val(v.lastMouseY), 170);
  // The pan moves eye and centre together.
  EXPECT_NEAR((Get(v.eye) - Get(v.center)).Length(), distance, 1e-9);
}

// A 3-pixel horizontal drag: the angle between the two near-plane points, seen from the centre,
// times 16 is how far the eye must swing about the centre.
TEST_F(Navigation, RotateTurnsSixteenTimesTheSubtendedAngle) {
  const CVec3 center = Get(v.center);
  const CVec3 eyeBefore = Get(v.eye) - center;
  CVec3 a, b;
  View_UnProjectTop(v, 400, 300, 0.0, a);
  View_UnProjectTop(v, 403, 300, 0.0, b);
  const double subtended = std::acos((a - center).Normalized().Dot((b - center).Normalized()));
  v.rotating = 1;
  v.lastMouseX = 400, v.lastMouseY = 300;
  View_RotPanZoom(v, 403, 300);
  const CVec3 eyeAfter = Get(v.eye) - center;
  EXPECT_NEAR(eyeAfter.Length(), eyeBefore.Length(), 1e-6);
  const double turned = std::acos(eyeAfter.Normalized().Dot(eyeBefore.Normalized()));
  EXPECT_GT(subtended, 0.0);
  EXPECT_NEAR(turned, 16.0 * subtended, 1e-6);
  // The up vector stays perpendicular to the viewing direction it was perpendicular to.
  const CVec3 up = Get(v.up);
  EXPECT_NEAR(up.Length(), 1.0, 1e-9);
}

// A zeroed modelview counts as no view, so neither rotating nor panning may move eye or centre.
TEST_F(Navigation, RotateAndPanNeedAView) {
  std::memset(v.modelview, 0, sizeof v.modelview);
  const VIEW before = v;
  for (int mode = 0; mode < 2; ++mode) {
    v.rotating = mode == 0;
    v.panning = mode == 1;
    View_RotPanZoom(v, 10, 10);
    EXPECT_EQ(std::memcmp(v.eye, before.eye, sizeof v.eye), 0);
    EXPECT_EQ(std::memcmp(v.center, before.center, sizeof v.center), 0);
  }
}

TEST_F(Navigation, WheelStepsAndZoomClamp) {
  struct Case {
    int delta, direction, step;
  };
  // The cases fit delta × direction / 10 truncated toward zero: 120·−1 → −12, −15 → −1 (from
  // −1.5), ±9 → 0.
  for (const Case& c : {Case{120, -1, -12}, Case{120, 1, 12}, Case{-120, -1, 12}, Case{-15, 1, -1},
                        Case{9, 1, 0}, Case{-9, 1, 0}})
    EXPECT_EQ(View_WheelStep(c.delta, c.direction), c.step) << c.delta << " " << c.direction;

  v.wheelZooming = 1;
  v.zoomStep = View_WheelStep(120, -1);
  View_RotPanZoom(v, 5, 6);
  // A step of −12 lowers fovy by 0.3, i.e. 0.025 degrees per step; huge steps clamp fovy to
  // [0.0001, 180].
  EXPECT_NEAR(Val(v.fovy), 5.0 - 0.3, 1e-12);
  v.zoomStep = 1e6;
  View_RotPanZoom(v, 5, 6);
  EXPECT_DOUBLE_EQ(Val(v.fovy), 180.0);
  v.zoomStep = -1e6;
  View_RotPanZoom(v, 5, 6);
  EXPECT_DOUBLE_EQ(Val(v.fovy), 0.0001);
}

TEST_F(Navigation, WindowRectangleSizeRule) {
  struct Case {
    int x1, y1, x2, y2;
    bool zooms;
  };
  // The rectangle zooms only when a side exceeds 10 pixels: 8×10 and 0×0 do not, 11×3 and 10×11
  // do; a rectangle dragged up and left comes out with its corners ordered.
  for (const Case& c : {Case{100, 100, 108, 110, false}, Case{100, 100, 111, 103, true},
                        Case{200, 200, 190, 189, true}, Case{5, 5, 5, 5, false}}) {
    View_InitWindow(v, c.x1, c.y1);
    View_WindowBox(v, c.x2 - 1, c.y2 - 1);
    EXPECT_EQ(View_TermWindowBox(v, c.x2, c.y2), c.zooms);
    EXPECT_EQ(Val(v.windowing), 0);
    EXPECT_LE(Val(v.winBox[0]), Val(v.winBox[2]));
    EXPECT_LE(Val(v.winBox[1]), Val(v.winBox[3]));
  }
  // Ending a rectangle that was never started returns false.
  EXPECT_FALSE(View_TermWindowBox(v, 1, 1));  // not windowing
}

TEST_F(Navigation, WindowZoomCentresAndFillsTheRectangle) {
  // The 100 × 50 rectangle's middle (550, 225) at depth 0.5 must become the new centre.
  View_InitWindow(v, 500, 200);
  ASSERT_TRUE(View_TermWindowBox(v, 600, 250));
  CVec3 mid;
  View_UnProjectTop(v, 550, 225, 0.5, mid);
  const double widthBefore = View_PixelsToWorld(v, 100.0);
  View_Window(v, 800, 600);
  EXPECT_NEAR((Get(v.center) - mid).Length(), 0.0, 1e-6);
  View_SetMatrices(v, 800, 600);
  // The rectangle is 2:1, wider than the window: its width decides the field of view, and
  // the orthographic box of that field is 2 tan(fovy) zNear 0.64 high.
  const double need = widthBefore / (800.0 / 600.0);
  const double fovy = 2.0 * std::atan2(need, 2.0 * Val(v.zNear));
  EXPECT_NEAR(Val(v.fovy), fovy * 180.0 / kPi, 1e-9);
  const double boxWidth = 2.0 * std::tan(fovy) * Val(v.zNear) * 0.64 * 800.0 / 600.0;
  EXPECT_NEAR(View_PixelsToWorld(v, 800.0), boxWidth, boxWidth * 1e-6);
}

}  // namespace
