// Pictures of the scene drawn offscreen and read back: what each picture must show, checked
// at the pixels the camera predicts (never against a stored screenshot).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/view/OffscreenRender.h"
#include "app/desktop/view/SceneDraw.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/Units.h"
#include "tests/desktop_view/ViewTestUtil.h"
#include "tests/support/Packed.h"
#include "tests/support/TestSupport.h"
#include "view/Camera.h"
#include "view/ThemeColors.h"

using testsupport::Val;
using viewtest::ColourNear;
using viewtest::Pixel;
using viewtest::SameColour;

namespace {

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
    viewtest::ResetView();
  }
  void TearDown() override {
    div_SetAppFolder("");
    div_SetAppBaseName("");
    viewtest::ResetView();
  }
  // Skips the test when this machine gives no GL context (no X server).
  bool Start(int w, int h) {
    std::string error;
    if (!renderer_.Init(QSize(w, h), error)) {
      skipped_ = error;
      return false;
    }
    return true;
  }
  QImage Draw(const VIEW_SCENE& scene) { return renderer_.Render(scene); }
  QColor Background() const { return viewtest::FromDoubles(View.backgroundColor); }

  testsupport::TempDir tmp_;
  OffscreenRenderer renderer_;
  std::string skipped_;
};

#define START_OR_SKIP(w, h) \
  if (!Start(w, h)) GTEST_SKIP() << skipped_

TEST_F(Pictures, EmptySceneIsBackgroundApartFromTheGlyph) {
  START_OR_SKIP(320, 200);
  View_ZoomAll(View, {-100, -100, 0}, {100, 100, 100});
  const QImage image = Draw(VIEW_SCENE{});
  ASSERT_EQ(image.size(), QSize(320, 200));
  int other = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The axis glyph stands 50 pixels right of the left edge, 70 up from the bottom.
      if (x < 130 && y > 200 - 150) continue;
      if (!SameColour(Pixel(image, x, y), Background(), 1)) ++other;
    }
  EXPECT_EQ(other, 0);
  // And the glyph is there.
  EXPECT_FALSE(SameColour(Pixel(image, 50, 200 - 1 - 70), Background(), 1));
}

TEST_F(Pictures, BackgroundFollowsTheRecord) {
  START_OR_SKIP(64, 48);
  View.backgroundColor[0] = 0.2, View.backgroundColor[1] = 0.4, View.backgroundColor[2] = 0.6;
  View_ZoomAll(View, {-1, -1, 0}, {1, 1, 1});
  const QImage image = Draw(VIEW_SCENE{});
  EXPECT_TRUE(SameColour(Pixel(image, 60, 5), QColor(51, 102, 153), 1));
}

int LightTheme() {
  for (int i = 0; i < theme_ShippedCount(); ++i)
    if (std::strcmp(theme_ShippedName(i), "Neutral light") == 0) return i;
  return -1;
}

int Light(const QColor& c) { return c.red() + c.green() + c.blue(); }

// The neutral light theme draws its background as a vertical gradient, lighter at the top;
// every other theme, the default one first, clears to its plain background colour.
TEST_F(Pictures, OnlyTheLightThemeHasAGradientBackgroundLighterAtTheTop) {
  START_OR_SKIP(320, 200);
  ASSERT_GE(LightTheme(), 1);
  View_ZoomAll(View, {-1, -1, 0}, {1, 1, 1});  // a tiny part: the right half stays empty
  for (int theme = 0; theme < theme_ShippedCount(); ++theme) {
    SCOPED_TRACE(theme_ShippedName(theme));
    theme_Apply(View, theme);
    const QImage image = Draw(VIEW_SCENE{});
    const QColor top = Pixel(image, 300, 2), bottom = Pixel(image, 300, 197);
    if (theme != LightTheme()) {
      EXPECT_TRUE(SameColour(top, Background(), 1));
      EXPECT_TRUE(SameColour(bottom, Background(), 1));
      continue;
    }
    // Lighter at the top by a visible step, both ends light and nearly grey.
    EXPECT_GT(Light(top) - Light(bottom), 60) << Light(top) << " " << Light(bottom);
    for (const QColor& c : {top, bottom}) {
      EXPECT_GT(std::min({c.red(), c.green(), c.blue()}), 170);
      EXPECT_LT(std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}),
                40);
    }
    // Each row is one colour across the empty half, and no row is lighter than the one above.
    int previous = 3 * 255;
    for (int y = 0; y < image.height(); ++y) {
      const QColor row = Pixel(image, 160, y);
      for (int x = 161; x < image.width(); x += 7)
        ASSERT_TRUE(SameColour(Pixel(image, x, y), row, 1)) << x << "," << y;
      EXPECT_LE(Light(row), previous + 1) << y;
      previous = Light(row);
    }
    // The swatch colour is the colour of the middle of the view.
    EXPECT_TRUE(SameColour(Pixel(image, 300, 100), Background(), 3));
  }
  // A background picked over the light theme is plain again.
  theme_Apply(View, LightTheme());
  View.backgroundColor[0] = 0.2, View.backgroundColor[1] = 0.4, View.backgroundColor[2] = 0.6;
  const QImage picked = Draw(VIEW_SCENE{});
  EXPECT_TRUE(SameColour(Pixel(picked, 300, 2), QColor(51, 102, 153), 1));
  EXPECT_TRUE(SameColour(Pixel(picked, 300, 197), QColor(51, 102, 153), 1));
}

// The gradient lies under the scene: every pixel of the part shows as over a plain background
// (depth, light and matrices are as the scene needs them after the gradient).
TEST_F(Pictures, ThePartDrawsOverTheGradientAsOverAPlainBackground) {
  START_OR_SKIP(300, 220);
  auto model = viewtest::LoadSample("junction8.PRE");
  ASSERT_TRUE(model);
  VIEW_SCENE scene;
  scene.model = model.get();
  View_AlongVector(View, {-1, -1, 1});
  View_ZoomAll(View, CVec3(model->base.min), CVec3(model->base.max));
  theme_Apply(View, LightTheme());
  View.blockColor[3] = 0.0;  // a clear block box: the part and its edges alone
  const QImage overGradient = Draw(scene);
  View.backgroundColor[0] += 1.0 / 1024;  // no longer the theme's: plain
  const QImage overPlain = Draw(scene);
  const QImage plainEmpty = Draw(VIEW_SCENE{});
  int part = 0, differ = 0;
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 300; ++x) {
      if (SameColour(Pixel(overPlain, x, y), Pixel(plainEmpty, x, y), 2)) continue;
      ++part;
      if (!SameColour(Pixel(overGradient, x, y), Pixel(overPlain, x, y), 2)) ++differ;
    }
  EXPECT_GT(part, 300 * 220 / 10);
  EXPECT_EQ(differ, 0);
}

TEST_F(Pictures, ZoomAllPutsTheModelInTheCentreAndInsideTheFrame) {
  START_OR_SKIP(400, 300);
  auto model = viewtest::LoadSample("junction8.PRE");
  ASSERT_TRUE(model);
  VIEW_SCENE scene;
  scene.model = model.get();
  View_AlongVector(View, {-1, -1, 1});
  View_ZoomAll(View, CVec3(model->base.min), CVec3(model->base.max));
  // A clear block box: what differs from the picture without surfaces is the model.
  View.blockColor[3] = 0.0;
  const QImage with = Draw(scene);
  View.renderMode = 0;
  const QImage without = Draw(scene);
  EXPECT_FALSE(SameColour(Pixel(with, 200, 150), Pixel(without, 200, 150), 2));
  EXPECT_TRUE(SameColour(Pixel(without, 200, 150), Background(), 1));
  int border = 0, inside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool differs = !SameColour(Pixel(with, x, y), Pixel(without, x, y), 2);
      if (!differs) continue;
      if (x == 0 || y == 0 || x == 399 || y == 299)
        ++border;
      else
        ++inside;
    }
  EXPECT_EQ(border, 0);
  EXPECT_GT(inside, 400 * 300 / 10);
}

// A top view of a path with two sub-curves over a bare record (no meshes).
class PathPicture : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    model_ = std::make_unique<CPrebenchModel>();
    model_->ReleaseMeshes();
    model_->base.radius = 200.0;
    model_->base.blockThickness = 100.0;
    model_->base.millPerimeter = false;
    cnc.safetyHeight = 10.0;
    auto pt = [](double x, double y, double z, bool start) {
      DCRV3 p{};
      p.x = x, p.y = y, p.z = z;
      p.flag = start ? CRV_SUBCRV : 0;
      return p;
    };
    results_.mainPath = {pt(-100, -50, 20, true), pt(100, -50, 20, false), pt(100, 50, 20, false),
                         pt(-100, 120, 20, true), pt(-100, 160, 20, false)};
    scene_.model = model_.get();
    scene_.results = &results_;
    View.blockColor[3] = 0.0;  // faces clear, only the box edges show
    View.feedColor[0] = 0, View.feedColor[1] = 0, View.feedColor[2] = 1;
    View.rapidColor[0] = 1, View.rapidColor[1] = 0, View.rapidColor[2] = 0;
    View_ZoomAll(View, {-250, -250, 0}, {250, 250, 100});
    View_AlongAxis(View, 16);
  }
  std::unique_ptr<CPrebenchModel> model_;
  CMillingResults results_;
  VIEW_SCENE scene_;
};

TEST_F(PathPicture, FeedAndRapidColoursOnTheirLines) {
  START_OR_SKIP(500, 500);
  const QImage image = Draw(scene_);
  View_SetMatrices(View, 500, 500);
  double c, r;
  // Feed A -> B along y = -50 and B -> C along x = 100.
  viewtest::Project({0, -50, 20}, c, r);
  EXPECT_TRUE(ColourNear(image, static_cast<int>(c + 0.5), static_cast<int>(r + 0.5), Qt::blue));
  viewtest::Project({100, 0, 20}, c, r);
  EXPECT_TRUE(ColourNear(image, static_cast<int>(c + 0.5), static_cast<int>(r + 0.5), Qt::blue));
  // The rapid from C over to the second sub-curve at safe height.
  viewtest::Project({0, 85, 110}, c, r);
  EXPECT_TRUE(ColourNear(image, static_cast<int>(c + 0.5), static_cast<int>(r + 0.5), Qt::red));
  EXPECT_FALSE(ColourNear(image, static_cast<int>(c + 0.5), static_cast<int>(r + 0.5), Qt::blue));
  // Nothing between the lines.
  viewtest::Project({0, 0, 20}, c, r);
  EXPECT_TRUE(SameColour(Pixel(image, static_cast<int>(c), static_cast<int>(r)), Background(), 1));
}

TEST_F(PathPicture, PathWithoutSubCurveFlagsDrawsNoLinesButItsPoints) {
  START_OR_SKIP(500, 500);
  for (DCRV3& p : results_.mainPath) p.flag = 0;
  View.showPathPoints = 1;
  View.pointColor[0] = 1, View.pointColor[1] = 1, View.pointColor[2] = 0;
  const QImage image = Draw(scene_);
  View_SetMatrices(View, 500, 500);
  double c, r;
  viewtest::Project({0, -50, 20}, c, r);
  EXPECT_FALSE(ColourNear(image, static_cast<int>(c + 0.5), static_cast<int>(r + 0.5), Qt::blue));
  viewtest::Project({100, -50, 20}, c, r);
  EXPECT_TRUE(ColourNear(image, static_cast<int>(c + 0.5), static_cast<int>(r + 0.5), Qt::yellow));
}

TEST_F(PathPicture, NoPathsWhileCalculating) {
  START_OR_SKIP(500, 500);
  results_.calculating = true;
  const QImage image = Draw(scene_);
  View_SetMatrices(View, 500, 500);
  double c, r;
  viewtest::Project({0, -50, 20}, c, r);
  EXPECT_FALSE(ColourNear(image, static_cast<int>(c + 0.5), static_cast<int>(r + 0.5), Qt::blue));
}

TEST_F(PathPicture, GridLinesOnThePredictedColumns) {
  START_OR_SKIP(500, 500);
  results_.mainPath.clear();
  View.showGrid = 1;
  View.gridColor[0] = View.gridColor[1] = View.gridColor[2] = View.gridColor[3] = 1.0;
  View.gridMajor = 100.0;
  View.gridMinor = 50.0;
  const QImage image = Draw(scene_);
  View_SetMatrices(View, 500, 500);
  double c, r, c2, r2;
  viewtest::Project({0, 0, 0}, c, r);
  const int row = static_cast<int>(r) + 17;  // a row clear of the X axis and the grid rows
  for (double x : {-200.0, -150.0, -100.0, -50.0, 50.0, 100.0, 150.0, 200.0}) {
    viewtest::Project({x, 0, 0}, c2, r2);
    EXPECT_TRUE(ColourNear(image, static_cast<int>(c2 + 0.5), row, Qt::white, 1, 2)) << x;
    viewtest::Project({x + 25.0, 0, 0}, c2, r2);
    EXPECT_FALSE(ColourNear(image, static_cast<int>(c2 + 0.5), row, Qt::white, 2, 2)) << x + 25;
  }
  // The Y axis in magenta takes the place of the line at 0.
  EXPECT_TRUE(ColourNear(image, static_cast<int>(c + 0.5), row, Qt::magenta, 1, 2));
}

// A spacing far too fine for lines (a view file or theme from elsewhere) leaves the grid's
// lines out and still draws its axes.
TEST_F(PathPicture, AGridTooFineForLinesShowsOnlyItsAxes) {
  START_OR_SKIP(300, 300);
  results_.mainPath.clear();
  View.showGrid = 1;
  View.gridColor[0] = View.gridColor[1] = View.gridColor[2] = View.gridColor[3] = 1.0;
  for (const double spacing : {1e-300, 1e-6}) {
    View.gridMajor = View.gridMinor = spacing;
    const QImage image = Draw(scene_);
    View_SetMatrices(View, 300, 300);
    double c, r;
    viewtest::Project({0, 0, 0}, c, r);
    const int row = static_cast<int>(r) + 17;
    EXPECT_TRUE(ColourNear(image, static_cast<int>(c + 0.5), row, Qt::magenta, 1, 2)) << spacing;
    int white = 0;
    for (int x = 0; x < 300; ++x)
      if (SameColour(Pixel(image, x, row), Qt::white, 2)) ++white;
    EXPECT_EQ(white, 0) << spacing;
  }
}

TEST_F(Pictures, RenderSurfacesOffKeepsTheSimulatedStock) {
  START_OR_SKIP(400, 300);
  auto model = viewtest::LoadSample("junction2.PRE");
  ASSERT_TRUE(model);
  // A stock plate beside the model.
  auto stock = std::make_unique<CTriangleMesh>();
  const double r = model->base.radius;
  const double x0 = r + 100, x1 = 3 * r + 100;
  stock->InsertVertex(x0, -r, 50);
  stock->InsertVertex(x1, -r, 50);
  stock->InsertVertex(x1, r, 50);
  stock->InsertVertex(x0, r, 50);
  stock->AddFace(0, 1, 2);
  stock->AddFace(0, 2, 3);
  stock->CDUpdateVertexFaceList();
  stock->CalcMinMax();
  CTriangleMesh* stockPtr = stock.get();
  VIEW_SCENE scene;
  scene.model = model.get();
  scene.simulation = &stockPtr;
  View.blockColor[3] = 0.0;
  View_ZoomAll(View, {-r, -r, 0}, {x1, r, CVec3(model->base.max).z});
  View_AlongAxis(View, 16);
  View_SetMatrices(View, 400, 300);
  double mc, mr, sc, sr;
  viewtest::Project({0, 0, CVec3(model->base.max).z}, mc, mr);
  viewtest::Project({(x0 + x1) / 2, 0, 50}, sc, sr);
  const QImage on = Draw(scene);
  View.renderMode = 0;
  const QImage off = Draw(scene);
  EXPECT_EQ(Val(View.renderMode), 0);  // the stock's temporary mode is put back
  EXPECT_FALSE(SameColour(Pixel(on, int(mc), int(mr)), Background(), 2));
  EXPECT_TRUE(SameColour(Pixel(off, int(mc), int(mr)), Background(), 1));
  EXPECT_FALSE(SameColour(Pixel(on, int(sc), int(sr)), Background(), 2));
  EXPECT_FALSE(SameColour(Pixel(off, int(sc), int(sr)), Background(), 2));
}

TEST_F(Pictures, GeometryBelowTheFloorIsClipped) {
  START_OR_SKIP(300, 300);
  auto model = std::make_unique<CPrebenchModel>();
  model->ReleaseMeshes();
  model->base.radius = 100.0;
  model->base.blockThickness = 50.0;
  // A vertical plate from z = -100 to z = +100 seen from the front.
  auto plate = std::make_unique<CTriangleMesh>();
  plate->InsertVertex(-50, 0, -100);
  plate->InsertVertex(50, 0, -100);
  plate->InsertVertex(50, 0, 100);
  plate->InsertVertex(-50, 0, 100);
  plate->AddFace(0, 1, 2);
  plate->AddFace(0, 2, 3);
  plate->CDUpdateVertexFaceList();
  plate->CalcMinMax();
  CTriangleMesh* platePtr = plate.get();
  VIEW_SCENE scene;
  scene.model = model.get();
  scene.simulation = &platePtr;
  View.blockColor[3] = 0.0;
  View_ZoomAll(View, {-100, -100, -100}, {100, 100, 100});
  View_AlongAxis(View, 8);
  const QImage image = Draw(scene);
  View_SetMatrices(View, 300, 300);
  double c, above, below;
  viewtest::Project({0, 0, 50}, c, above);
  viewtest::Project({0, 0, -50}, c, below);
  EXPECT_FALSE(SameColour(Pixel(image, int(c), int(above)), Background(), 2));
  EXPECT_TRUE(SameColour(Pixel(image, int(c), int(below)), Background(), 1));
}

// A flat square mesh at height z, facing up (counter-clockwise seen from above) or down.
CTriangleMesh* Square(double cx, double cy, double half, double z, bool up) {
  auto* m = new CTriangleMesh();
  m->InsertVertex(cx - half, cy - half, z);
  m->InsertVertex(cx + half, cy - half, z);
  m->InsertVertex(cx + half, cy + half, z);
  m->InsertVertex(cx - half, cy + half, z);
  if (up) {
    m->AddFace(0, 1, 2);
    m->AddFace(0, 2, 3);
  } else {
    m->AddFace(0, 2, 1);
    m->AddFace(0, 3, 2);
  }
  m->CDUpdateVertexFaceList();
  m->CalcMinMax();
  return m;
}

TEST_F(Pictures, LayerCopiesStandSideBySide) {
  START_OR_SKIP(300, 600);
  auto model = std::make_unique<CPrebenchModel>();
  model->ReleaseMeshes();
  model->base.radius = 100.0;
  model->base.blockThickness = 50.0;
  model->base.surface = Square(0, 0, 60, 40, true);  // the whole model: not drawn
  CMillingResults results;
  for (int i = 0; i < 3; ++i) {
    BASE layer;
    std::memset(static_cast<void*>(&layer), 0, sizeof layer);
    layer.surface = Square(0, 0, 60, 30, true);
    layer.surface->color[0] = 1.0f, layer.surface->color[1] = 0.0f, layer.surface->color[2] = 1.0f;
    results.layerBases.push_back(layer);
    results.layerThickness.push_back(30.0 + 10 * i);
    results.layerPaths.emplace_back();
    results.perimeterLayerPaths.emplace_back();
    results.perimeterLastLayerPaths.emplace_back();
  }
  model->base.surface->color[0] = 0.0f, model->base.surface->color[1] = 0.0f;
  model->base.surface->color[2] = 1.0f;
  VIEW_SCENE scene;
  scene.model = model.get();
  scene.results = &results;
  View.blockColor[3] = 0.0;
  View_ZoomAll(View, {-160, -160, 0}, {160, 870, 50});
  View_AlongAxis(View, 16);
  const QImage image = Draw(scene);
  View_SetMatrices(View, 300, 600);
  for (double y : {0.0, 352.4, 704.8}) {
    double c, r;
    viewtest::Project({0, y, 30}, c, r);
    const QColor at = Pixel(image, int(c), int(r));
    EXPECT_GT(at.red(), 60) << y;  // the layer's magenta, lit from the eye
    EXPECT_LT(at.green(), 40) << y;
    EXPECT_GT(at.blue(), 60) << y;
    viewtest::Project({0, y + 176.2, 30}, c, r);  // between the copies
    EXPECT_TRUE(SameColour(Pixel(image, int(c), int(r)), Background(), 1)) << y;
  }
}

TEST_F(Pictures, OpaqueMeshesShowBothSidesTranslucentOnlyTheFront) {
  START_OR_SKIP(200, 200);
  auto model = std::make_unique<CPrebenchModel>();
  model->ReleaseMeshes();
  model->base.radius = 100.0;
  model->base.blockThickness = 50.0;
  model->base.surface = Square(0, 0, 50, 20, false);  // facing away from a top view
  VIEW_SCENE scene;
  scene.model = model.get();
  View.blockColor[3] = 0.0;
  View_ZoomAll(View, {-100, -100, 0}, {100, 100, 50});
  View_AlongAxis(View, 16);
  const QImage opaque = Draw(scene);
  model->base.surface->color[3] = 0.5f;
  const QImage translucent = Draw(scene);
  EXPECT_FALSE(SameColour(Pixel(opaque, 100, 100), Background(), 2));
  EXPECT_TRUE(SameColour(Pixel(translucent, 100, 100), Background(), 1));
  model->base.surface->ReverseNormals();  // now facing the eye: drawn, blended
  const QImage front = Draw(scene);
  EXPECT_FALSE(SameColour(Pixel(front, 100, 100), Background(), 2));
}

TEST_F(Pictures, RedrawReusesTheMeshLists) {
  START_OR_SKIP(200, 120);
  auto model = viewtest::LoadSample("junction8.PRE");
  ASSERT_TRUE(model);
  VIEW_SCENE scene;
  scene.model = model.get();
  View_ZoomAll(View, CVec3(model->base.min), CVec3(model->base.max));
  Draw(scene);
  const int first = renderer_.Lists().MeshListsCompiled();
  EXPECT_GE(first, 2);
  Draw(scene);
  View_AlongAxis(View, 16);
  Draw(scene);
  EXPECT_EQ(renderer_.Lists().MeshListsCompiled(), first);
  View_MeshesChanged();
  Draw(scene);
  EXPECT_EQ(renderer_.Lists().MeshListsCompiled(), 2 * first);
}

// The stand-in drawn while the view moves: far fewer primitives, the same outline.
TEST_F(Pictures, CoarseStandInKeepsTheOutlineWithAFractionOfThePrimitives) {
  START_OR_SKIP(400, 300);
  auto model = viewtest::LoadSample("junction8.PRE");
  ASSERT_TRUE(model);
  // A dense path over the part, so the paths are thinned too.
  CMillingResults results;
  for (int row = 0; row < 40; ++row)
    for (int i = 0; i <= 400; ++i) {
      const double r = model->base.radius;
      DCRV3 p{};
      p.x = -r + 2.0 * r * i / 400.0;
      p.y = -r + 2.0 * r * row / 40.0;
      p.z = model->base.blockThickness + 5.0 * std::sin(i / 7.0);
      p.flag = i == 0 ? CRV_SUBCRV : 0;
      results.mainPath.push_back(p);
    }
  VIEW_SCENE scene;
  scene.model = model.get();
  scene.results = &results;
  View.blockColor[3] = 0.0;
  View_ZoomAll(View, CVec3(model->base.min), CVec3(model->base.max));
  View_AlongVector(View, {-1, -1, 1});
  // The context's first picture lights the glyph's ball a little differently (Mesa applies
  // the tracked material from the second picture on); compare later pictures only.
  Draw(scene);
  const QImage full = Draw(scene);
  const size_t fullPrimitives = renderer_.Lists().Primitives();
  renderer_.Lists().SetCoarse(true);
  const QImage coarse = Draw(scene);
  const size_t coarsePrimitives = renderer_.Lists().Primitives();
  renderer_.Lists().SetCoarse(false);
  EXPECT_LT(coarsePrimitives * 4, fullPrimitives);
  EXPECT_GT(coarsePrimitives, size_t{1000});
  int shown = 0, outlineDiffers = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool inFull = !SameColour(Pixel(full, x, y), Background(), 2);
      const bool inCoarse = !SameColour(Pixel(coarse, x, y), Background(), 2);
      shown += inFull;
      outlineDiffers += inFull != inCoarse;
    }
  EXPECT_GT(shown, 400 * 300 / 8);
  EXPECT_LT(outlineDiffers, shown / 25) << shown;
  // Back to full detail: the same picture as before, from the kept buffers.
  const int packed = renderer_.Lists().MeshListsCompiled();
  const QImage again = Draw(scene);
  EXPECT_EQ(renderer_.Lists().MeshListsCompiled(), packed);
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) changed += Pixel(again, x, y) != Pixel(full, x, y);
  EXPECT_EQ(changed, 0);
}

TEST_F(Pictures, MatricesEqualWhatGlAndGluWouldSet) {
  START_OR_SKIP(64, 64);
  View_ZoomAll(View, {-30, 10, 0}, {90, 70, 40});
  View_AlongVector(View, {1, -2, 0.5});
  for (int perspective = 0; perspective < 2; ++perspective) {
    View.perspective = static_cast<uint8_t>(perspective);
    if (perspective) View.zNear = 50.0;
    View_SetMatrices(View, 640, 400);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = 640.0 / 400.0;
    if (perspective) {
      gluPerspective(View.fovy, aspect, View.zNear, View.zFar);
    } else {
      const double s = std::tan(View.fovy * M_PI / 180.0) * View.zNear * 0.64;
      glOrtho(-s * aspect, s * aspect, -s, s, View.zNear, View.zFar);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(View.eye[0], View.eye[1], View.eye[2], View.center[0], View.center[1], View.center[2],
              View.up[0], View.up[1], View.up[2]);
    double pr[16], mv[16];
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(pr[i], View.projection[i], 1e-5 * (1 + std::fabs(pr[i]))) << perspective << i;
      EXPECT_NEAR(mv[i], View.modelview[i], 1e-4 * (1 + std::fabs(mv[i]))) << perspective << i;
    }
  }
}

}  // namespace
