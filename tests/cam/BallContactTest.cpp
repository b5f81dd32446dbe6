// The ball end is compensated as the true ball: against an exact ball drop found by brute
// force here (every corner, a search along every edge, the tangent point of every face), and
// the check of a straight move of the ball against a dense walk along the move.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "cam/TCompBall.h"
#include "cam/ToolDef.h"
#include "core/RecorderFrontEnd.h"
#include "model/PrebenchModel.h"
#include "tests/cam/RandomScene.h"
#include "tests/support/RefDistance.h"
#include "tests/support/TestSupport.h"

namespace {

using testref::Tri;
constexpr double kNone = -1e300;

// ---- Reference: the highest ball centre over (px, py) touching a triangle -----------------

// Centre height when the ball touches the point X, or kNone when X is out of its reach.
double Lift(const CVec3& X, double px, double py, double f) {
  const double d2 = (X.x - px) * (X.x - px) + (X.y - py) * (X.y - py);
  return d2 < f * f ? X.z + std::sqrt(f * f - d2) : kNone;
}

// Along an edge the lift is concave where the edge is in reach: a ternary search over that
// part finds its highest point.
double EdgeSearch(const CVec3& A, const CVec3& B, double px, double py, double f) {
  const CVec3 D = B - A;
  const double a = D.x * D.x + D.y * D.y;
  if (a == 0.0) return kNone;
  const double b = (A.x - px) * D.x + (A.y - py) * D.y;
  const double c = (A.x - px) * (A.x - px) + (A.y - py) * (A.y - py) - f * f;
  const double disc = b * b - a * c;
  if (disc <= 0.0) return kNone;
  double lo = std::max(0.0, (-b - std::sqrt(disc)) / a);
  double hi = std::min(1.0, (-b + std::sqrt(disc)) / a);
  if (lo >= hi) return kNone;
  for (int it = 0; it < 300 && hi - lo > 1e-15; ++it) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (Lift(A + D * m1, px, py, f) < Lift(A + D * m2, px, py, f))
      lo = m1;
    else
      hi = m2;
  }
  return Lift(A + D * (0.5 * (lo + hi)), px, py, f);
}

// The ball rests on the plane z = z0 + gx x + gy y where its centre lies f above the plane
// along the normal; counts when that point lies in the triangle.
double FaceTangent(const Tri& t, double px, double py, double f) {
  const CVec3 n = (t[1] - t[0]).Cross(t[2] - t[0]);
  if (!(std::fabs(n.z) > 1e-7 * n.Length())) return kNone;
  const double gx = -n.x / n.z, gy = -n.y / n.z;
  const double s = f / std::sqrt(1.0 + gx * gx + gy * gy);
  const double x = px + gx * s, y = py + gy * s;
  // Barycentric coordinates in XY.
  const double det = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
  const double u = ((x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (y - t[0].y)) / det;
  const double v = ((t[1].x - t[0].x) * (y - t[0].y) - (x - t[0].x) * (t[1].y - t[0].y)) / det;
  if (u < 0.0 || v < 0.0 || u + v > 1.0) return kNone;
  const CVec3 X = t[0] + (t[1] - t[0]) * u + (t[2] - t[0]) * v;
  return Lift(X, px, py, f);
}

double ReferenceTip(const std::vector<Tri>& tris, double px, double py, double f, double zFloor) {
  double centre = kNone;
  for (const Tri& t : tris) {
    for (int e = 0; e < 3; ++e) {
      centre = std::max(centre, Lift(t[e], px, py, f));
      centre = std::max(centre, EdgeSearch(t[e], t[(e + 1) % 3], px, py, f));
    }
    centre = std::max(centre, FaceTangent(t, px, py, f));
  }
  return centre == kNone ? zFloor : std::max(zFloor, centre - f);
}

// ---- Reference: distance from a point to a triangle ----------------------------------------

using testref::PointTriangle;

// ---- Scenes -------------------------------------------------------------------------------

std::vector<Tri> RandomScene(std::mt19937& rng) { return camtest::RandomScene(rng, true); }
using camtest::Corners;

class BallContact : public ::testing::Test {
 protected:
  void SetUp() override { tdef_Init(); }
  void TearDown() override {
    TComp_srfTerm();
    tdef_Term();
  }
  void Build(double r, double ml, const std::vector<CVec3>& corners, double zFloor) {
    TComp_srfTerm();
    TOOLDEF t = tdef_BallEnd(r, ml, 0.05);
    ASSERT_GT(t.count, 0);
    TComp_srfInitBall(t, r + ml);
    ASSERT_FALSE(TComp_srfBuildSearchStructure(corners, zFloor));
    ASSERT_TRUE(TComp_srfIsBall());
  }
  static double Query(double x, double y) { return TComp_srfComp(DCRV3{x, y, 0.0, 0}); }
};

TEST_F(BallContact, MatchesTheExactBallOnRandomScenes) {
  std::mt19937 rng(1412);
  std::uniform_real_distribution<double> q(-6.0, 27.0);
  struct Tool {
    double r, ml;
  };
  for (const Tool tool : {Tool{5.0, 0.0}, Tool{4.0, 0.7}, Tool{12.7, 0.0}, Tool{2.0, -0.3}}) {
    const double f = tool.r + tool.ml;
    for (int scene = 0; scene < 4; ++scene) {
      const std::vector<Tri> tris = RandomScene(rng);
      Build(tool.r, tool.ml, Corners(tris), -1.0);
      for (int k = 0; k < 150; ++k) {
        const double x = q(rng), y = q(rng);
        const double ref = ReferenceTip(tris, x, y, f, -1.0);
        ASSERT_NEAR(Query(x, y), ref, 1e-6) << "radius " << f << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(BallContact, AnalyticCases) {
  const std::vector<Tri> flat = {{CVec3(0, 0, 10), CVec3(20, 0, 10), CVec3(20, 20, 10)},
                                 {CVec3(0, 0, 10), CVec3(20, 20, 10), CVec3(0, 20, 10)}};
  Build(5.0, 0.0, Corners(flat), 0.0);
  EXPECT_EQ(Query(10.0, 10.0), 10.0);
  // 3 mm beside the edge the ball rests on it: 10 - (5 - 4).
  EXPECT_NEAR(Query(23.0, 10.0), 9.0, 1e-12);
  EXPECT_EQ(Query(26.0, 10.0), 0.0);
  // A spike 20 high: at distance 3 the tip stands 19 high.
  Build(5.0, 0.0, Corners({{CVec3(0, 0, 0), CVec3(0, 0, 0), CVec3(0, 0, 20)}}), 0.0);
  EXPECT_NEAR(Query(3.0, 0.0), 19.0, 1e-12);
  EXPECT_NEAR(Query(0.0, -4.0), 18.0, 1e-12);
  // A 45 degree plane z = x: the ball centre stands f * sqrt(2) above the plane.
  Build(5.0, 0.0, Corners({{CVec3(-50, -50, -50), CVec3(50, -50, 50), CVec3(50, 50, 50)}}), -99.0);
  EXPECT_NEAR(Query(20.0, 10.0), 20.0 + 5.0 * std::sqrt(2.0) - 5.0, 1e-12);
  // A level ridge edge between two 80 degree flanks: the ball rests on the edge.
  const double s = std::tan(80.0 * M_PI / 180.0);
  Build(5.0, 0.0,
        Corners({{CVec3(-2, -20, 10 - 2 * s), CVec3(0, -20, 10), CVec3(0, 20, 10)},
                 {CVec3(2, -20, 10 - 2 * s), CVec3(0, 20, 10), CVec3(0, -20, 10)}}),
        -99.0);
  EXPECT_NEAR(Query(1.5, 0.0), 10.0 - (5.0 - std::sqrt(25.0 - 2.25)), 1e-12);
}

// The 8-inlet sample as the milling sees it, queried along its spiral and at random.
TEST_F(BallContact, MatchesTheExactBallOnTheEightInletSample) {
  RecorderFrontEnd rec;
  cnc.Default();
  CPrebenchModel model;
  ASSERT_FALSE(b_OpenBase(model.base, testsupport::SourcePath("samples/junction8.PRE")));
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  std::unique_ptr<CTriangleMesh> mesh(bf_ConcatenateMeshes(model.base));
  mesh->ApplyTransformation();
  std::vector<Tri> tris;
  for (const CFace3& fc : mesh->faces)
    tris.push_back(
        {mesh->vertices[fc.v[0]].pos, mesh->vertices[fc.v[1]].pos, mesh->vertices[fc.v[2]].pos});
  const double f = cnc.toolRadius + cnc.materialLeft;
  Build(cnc.toolRadius, cnc.materialLeft, Corners(tris), 0.0);
  // Channel walls and lips lie within a third of the radius; the rest at random.
  std::mt19937 rng(8);
  const double rb = model.base.radius;
  std::uniform_real_distribution<double> q(-rb, rb), ang(0.0, 2 * M_PI), rad(0.0, rb / 3);
  int checked = 0;
  for (int k = 0; k < 400; ++k) {
    double x = q(rng), y = q(rng);
    if (k % 2) {
      const double a = ang(rng), d = rad(rng);
      x = d * std::cos(a);
      y = d * std::sin(a);
    }
    std::vector<Tri> near;
    for (const Tri& t : tris) {
      const double lx = std::min({t[0].x, t[1].x, t[2].x}) - f,
                   hx = std::max({t[0].x, t[1].x, t[2].x}) + f;
      const double ly = std::min({t[0].y, t[1].y, t[2].y}) - f,
                   hy = std::max({t[0].y, t[1].y, t[2].y}) + f;
      if (x > lx && x < hx && y > ly && y < hy) near.push_back(t);
    }
    const double ref = ReferenceTip(near, x, y, f, 0.0);
    ASSERT_NEAR(Query(x, y), ref, 1e-6) << x << ", " << y;
    ++checked;
  }
  EXPECT_EQ(checked, 400);
}

// Any number of threads may query the ball at once and get what one thread gets.
TEST_F(BallContact, ConcurrentQueriesMatchSequentialOnes) {
  std::mt19937 rng(5);
  std::vector<Tri> tris;
  for (int s = 0; s < 4; ++s)
    for (Tri t : RandomScene(rng)) {
      for (CVec3& v : t) v += CVec3(30.0 * s, 0.0, 0.0);
      tris.push_back(t);
    }
  Build(5.0, 0.0, Corners(tris), -1.0);
  std::uniform_real_distribution<double> qx(-6.0, 120.0), qy(-6.0, 27.0);
  std::vector<DCRV3> pts;
  for (int i = 0; i < 3000; ++i) pts.push_back({qx(rng), qy(rng), 0.0, 0});
  std::vector<double> want;
  for (const DCRV3& p : pts) want.push_back(TComp_srfComp(p));
  std::vector<std::vector<double>> got(4, std::vector<double>(pts.size()));
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      for (size_t i = 0; i < pts.size(); ++i) {
        const size_t j = (i + k * 700) % pts.size();
        got[k][j] = TComp_srfComp(pts[j]);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], want) << k;
}

// A straight move of the ball passes the check exactly when no point of it comes nearer to a
// face than R - tol: a walk every 0.002 mm along the move decides here.
TEST_F(BallContact, SweepCheckAgreesWithAWalkAlongTheMove) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> q(-3.0, 24.0), step(-2.5, 2.5);
  const double f = 5.0, tol = 0.01;
  int clear = 0, gouge = 0;
  for (int scene = 0; scene < 3; ++scene) {
    const std::vector<Tri> tris = RandomScene(rng);
    Build(f, 0.0, Corners(tris), -1.0);
    for (int k = 0; k < 120; ++k) {
      const double x0 = q(rng), y0 = q(rng), x1 = x0 + step(rng), y1 = y0 + step(rng);
      // Both ends on the surface: the move between them sags into convex parts.
      const CVec3 a(x0, y0, Query(x0, y0)), b(x1, y1, Query(x1, y1));
      double nearest = 1e300;
      const int n = static_cast<int>((b - a).Length() / 0.002) + 2;
      for (int i = 0; i <= n; ++i) {
        const CVec3 c = a + (b - a) * (double(i) / n) + CVec3(0, 0, f);
        for (const Tri& t : tris) nearest = std::min(nearest, PointTriangle(c, t));
      }
      const bool ok = TComp_srfSweepClear(a, b, tol);
      // Between the walk's points the distance can dip by up to 1e-6 (half a step on a ball
      // of radius 5 and slope).
      if (ok) {
        EXPECT_GE(nearest, f - tol - 2e-6) << x0 << ", " << y0 << " to " << x1 << ", " << y1;
        ++clear;
      } else {
        EXPECT_LT(nearest, f - tol + 1e-9) << x0 << ", " << y0 << " to " << x1 << ", " << y1;
        ++gouge;
      }
    }
  }
  // Both answers occur.
  EXPECT_GT(clear, 50);
  EXPECT_GT(gouge, 5);
}

// A face at the very edge of the ball's reach still counts: the grid's boxes are kept in
// floats, which must never round a face out of reach.
TEST_F(BallContact, AFaceAtTheEdgeOfReachIsFound) {
  const double f = 5.0;
  for (const double px : {0.1, 33.3, -7.77, 1234.567})
    for (const double gap : {1e-5, 1e-7, 1e-9}) {
      // A small upright face whose nearest corner lies f - gap from (px, 0.3) in X.
      const double x0 = px + f - gap;
      const Tri t = {CVec3(x0, 0.3, 2.0), CVec3(x0 + 1.0, 0.3, 1.0), CVec3(x0 + 1.0, 1.3, 1.0)};
      // A face far off answers the query before, so that the scan, not the memory of the
      // last face that decided, must find the face in reach.
      const Tri far = {CVec3(px - 40, 0, 0), CVec3(px - 30, 0, 0), CVec3(px - 30, 10, 0)};
      Build(f, 0.0, Corners({t, far}), -50.0);
      ASSERT_NEAR(Query(px - 31, 1), 0.0, 1e-9);
      const double d = x0 - px;  // as the double arithmetic has it
      const double want = 2.0 + std::sqrt(f * f - d * d) - f;
      EXPECT_NEAR(Query(px, 0.3), want, 1e-9) << px << " gap " << gap;
    }
}

// The worst a short move can do: pass over a spike that both ends rest on. Halfway the ball
// centre is sqrt(R² - L²/4) from the tip, so the move cuts deeper than tol exactly when it
// is longer than 2 sqrt(R² - (R - tol)²).
TEST_F(BallContact, AMovePastASpikeGougesJustBeyondTheLengthItsEndsAllow) {
  const double f = 5.0, tol = 0.01, lim = f - tol;
  const Tri spike = {CVec3(0, 0, 0), CVec3(-0.02, -0.02, -40), CVec3(0.02, -0.02, -40)};
  Build(f, 0.0, Corners({spike}), -60.0);
  const double critical = 2.0 * std::sqrt(f * f - lim * lim);
  for (const double scale : {0.97, 0.995, 1.005, 1.03}) {
    const double half = 0.5 * scale * critical;
    const CVec3 a(-half, 0.0, Query(-half, 0.0)), b(half, 0.0, Query(half, 0.0));
    ASSERT_NEAR(a.z, std::sqrt(f * f - half * half) - f, 1e-9) << "the ends rest on the tip";
    double nearest = 1e300;
    for (int i = 0; i <= 2000; ++i)
      nearest =
          std::min(nearest, PointTriangle(a + (b - a) * (i / 2000.0) + CVec3(0, 0, f), spike));
    EXPECT_EQ(TComp_srfSweepClear(a, b, tol), nearest >= lim)
        << "length " << scale << " x critical";
    EXPECT_EQ(nearest >= lim, scale < 1.0);
  }
}

// A move from a point resting on a spike to a point above the spike's reach passes the tip
// nearest at sqrt(R² - rho²) from its start, just beyond the part of the move that can come
// no nearer than R - tol: the check must still see the tip there, and only where it gouges.
TEST_F(BallContact, AMoveRisingOffASpikeIsJudgedWhereItPassesTheTip) {
  const double f = 5.0, tol = 0.01, lim = f - tol;
  const Tri spike = {CVec3(0, 0, 0), CVec3(-0.02, -0.02, -40), CVec3(0.02, -0.02, -40)};
  Build(f, 0.0, Corners({spike}), -60.0);
  const double alpha = M_PI / 6.0;  // the start rests on the tip, 30 degrees off its top
  const CVec3 c0(-f * std::sin(alpha), 0.0, f * std::cos(alpha));
  for (const double rho : {lim - 1e-5, lim + 1e-5}) {
    // Turn the direction to the tip up by the angle at which the line passes it at rho.
    const double theta = std::asin(rho / f), down = -(M_PI / 2.0 - alpha);
    const CVec3 u(std::cos(down + theta), 0.0, std::sin(down + theta));
    const CVec3 c1 = c0 + u * (3.0 * std::sqrt(f * f - rho * rho));
    const CVec3 a = c0 - CVec3(0, 0, f), b = c1 - CVec3(0, 0, f);
    ASSERT_NEAR(Query(a.x, a.y), a.z, 1e-9) << "the start rests on the tip";
    ASSERT_GT(b.z, Query(b.x, b.y) + 0.01) << "the end is above the tip's reach";
    double nearest = 1e300;
    for (int i = 0; i <= 4000; ++i)
      nearest = std::min(nearest, PointTriangle(c0 + (c1 - c0) * (i / 4000.0), spike));
    EXPECT_NEAR(nearest, rho, 1e-7);
    EXPECT_EQ(TComp_srfSweepClear(a, b, tol), rho > lim) << "passing at " << rho;
  }
}

// The quick proof that a move stays clear of a face is only ever given where a walk along the
// move finds it clear; and it is given for most moves that pass well clear.
TEST(BallMove, StaysClearOnlyWhereAWalkFindsItClear) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> corner(-4.0, 4.0), centre(-9.0, 9.0), along(-3.0, 3.0);
  const double lim = 4.0;
  int proven = 0, wellClear = 0;
  for (int k = 0; k < 4000; ++k) {
    const Tri t{CVec3(corner(rng), corner(rng), corner(rng)),
                CVec3(corner(rng), corner(rng), corner(rng)),
                CVec3(corner(rng), corner(rng), corner(rng))};
    BALL_TRI bt;
    ball_Prepare(t[0], t[1], t[2], bt);
    const CVec3 p(centre(rng), centre(rng), centre(rng));
    const CVec3 q = p + CVec3(along(rng), along(rng), along(rng));
    double nearest = 1e300;
    const int n = 2000;
    for (int i = 0; i <= n; ++i)
      nearest = std::min(nearest, PointTriangle(p + (q - p) * (double(i) / n), t));
    const bool ok = ball_MoveStaysClear(p, q, bt, lim);
    if (ok) {
      EXPECT_GE(nearest, lim) << k;
      ++proven;
    }
    if (nearest > lim + 0.05) ++wellClear;
  }
  EXPECT_GT(wellClear, 400);
  EXPECT_GT(proven, wellClear * 3 / 4);
}

}  // namespace
