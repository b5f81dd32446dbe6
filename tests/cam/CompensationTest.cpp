#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "cam/TComp.h"
#include "cam/ToolDef.h"
#include "core/RecorderFrontEnd.h"
#include "tests/cam/RandomScene.h"

namespace {

using camtest::Corners;
using camtest::RandomScene;
using camtest::Tri;

// ---- Independent reference: a drop of the same profile, by sampling -----------------------

struct Profile {
  std::vector<double> r, h;
  double reach() const { return r.back(); }
  // Height of the profile polyline at radius rho (< reach).
  double At(double rho) const {
    for (size_t i = 0; i + 1 < r.size(); ++i)
      if (rho <= r[i + 1] && r[i + 1] - r[i] > 1e-12)
        return h[i] + (h[i + 1] - h[i]) * (rho - r[i]) / (r[i + 1] - r[i]);
    return h.back();
  }
};

Profile Copy(const TOOLDEF& t) {
  Profile p;
  for (int i = 0; i < t.count; ++i) {
    p.r.push_back(t.radius[i]);
    p.h.push_back(t.height[i]);
  }
  return p;
}

constexpr double kMiss = -1e300;

// Lift of the profile at a surface point: the tip height at which the cutter touches X.
// The reach is closed (the rim itself touches): the highest lift is a supremum anyway.
double Lift(const Profile& pr, const CVec3& X, double px, double py) {
  const double rho = std::hypot(X.x - px, X.y - py);
  const double R = pr.reach();
  if (rho > R * (1.0 + 1e-12)) return kMiss;
  return X.z - pr.At(std::min(rho, R));
}

// Closed interval of t in [lo, hi] where Q + t E lies within reach in XY; false when empty.
bool InReach(const CVec3& Q, const CVec3& E, double px, double py, double R, double& lo,
             double& hi) {
  const double a = E.x * E.x + E.y * E.y;
  const double b = (Q.x - px) * E.x + (Q.y - py) * E.y;
  const double c = (Q.x - px) * (Q.x - px) + (Q.y - py) * (Q.y - py) - R * R;
  if (a < 1e-30) return c <= 0.0 && lo <= hi;
  const double disc = b * b - a * c;
  if (disc < 0.0) return false;
  lo = std::max(lo, (-b - std::sqrt(disc)) / a);
  hi = std::min(hi, (-b + std::sqrt(disc)) / a);
  return lo <= hi;
}

template <class F>
double GoldenMax(double lo, double hi, F f) {
  const double g = 0.5 * (std::sqrt(5.0) - 1.0);
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = f(x1), f2 = f(x2);
  for (int it = 0; it < 70; ++it) {
    if (f1 < f2) {
      lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = f(x2);
    } else {
      hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = f(x1);
    }
  }
  return std::max({f1, f2, f(lo), f(hi)});
}

// Highest lift over one triangle, knowing nothing of planes, edges or cutter zones: for a
// profile that is convex in the radius the lift is concave over the triangle, so nested
// golden-section searches over the two barycentric parameters (each restricted to the part
// within reach) find its maximum.
double DropOnTriangle(const Profile& pr, const Tri& t, double px, double py) {
  const double R = pr.reach();
  const CVec3 A = t[0], AB = t[1] - t[0], AC = t[2] - t[0];
  auto inner = [&](double u) {
    double lo = 0.0, hi = 1.0 - u;
    const CVec3 Q = A + AB * u;
    if (!InReach(Q, AC, px, py, R, lo, hi)) return kMiss;
    return GoldenMax(lo, hi, [&](double v) { return Lift(pr, Q + AC * v, px, py); });
  };
  auto feasible = [&](double u) {
    double lo = 0.0, hi = 1.0 - u;
    return InReach(A + AB * u, AC, px, py, R, lo, hi);
  };
  // The parameters u with some point in reach form one interval: find it by sampling and
  // bisecting its ends.
  const int n = 400;
  int first = -1, last = -1;
  for (int i = 0; i <= n; ++i)
    if (feasible(double(i) / n)) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return kMiss;
  auto edge = [&](double in, double out) {
    for (int it = 0; it < 60; ++it) {
      const double mid = 0.5 * (in + out);
      (feasible(mid) ? in : out) = mid;
    }
    return in;
  };
  const double ulo = first > 0 ? edge(double(first) / n, double(first - 1) / n) : 0.0;
  const double uhi = last < n ? edge(double(last) / n, double(last + 1) / n) : 1.0;
  return GoldenMax(ulo, uhi, inner);
}

double ReferenceDrop(const Profile& pr, const std::vector<Tri>& tris, double px, double py,
                     double zFloor) {
  double h = zFloor;
  for (const Tri& t : tris) h = std::max(h, DropOnTriangle(pr, t, px, py));
  return h;
}

// ---- Exact drop of a true ball of radius f (tip at the bottom) ----------------------------

double SphereLift(const CVec3& X, double px, double py, double f) {
  const double d2 = (X.x - px) * (X.x - px) + (X.y - py) * (X.y - py);
  if (d2 >= f * f) return kMiss;
  return X.z + std::sqrt(f * f - d2);
}

// Centre height over the triangle: concave in the parameter, so ternary search on edges and
// the closed-form tangency inside.
double SphereCentre(const Tri& t, double px, double py, double f) {
  double best = kMiss;
  for (const CVec3& v : t) best = std::max(best, SphereLift(v, px, py, f));
  for (int e = 0; e < 3; ++e) {
    const CVec3 A = t[e], B = t[(e + 1) % 3];
    // Restrict to the part of the edge inside the disk.
    const CVec3 D = B - A;
    const double a = D.x * D.x + D.y * D.y;
    double lo = 0.0, hi = 1.0;
    if (a > 0) {
      const double b = (A.x - px) * D.x + (A.y - py) * D.y;
      const double c = (A.x - px) * (A.x - px) + (A.y - py) * (A.y - py) - f * f;
      const double disc = b * b - a * c;
      if (disc <= 0) continue;
      lo = std::max(lo, (-b - std::sqrt(disc)) / a);
      hi = std::min(hi, (-b + std::sqrt(disc)) / a);
      if (lo >= hi) continue;
    }
    for (int it = 0; it < 200; ++it) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (SphereLift(A + D * m1, px, py, f) < SphereLift(A + D * m2, px, py, f))
        lo = m1;
      else
        hi = m2;
    }
    best = std::max(best, SphereLift(A + D * (0.5 * (lo + hi)), px, py, f));
  }
  const CVec3 n = (t[1] - t[0]).Cross(t[2] - t[0]);
  if (std::fabs(n.z) > 1e-9 * n.Length()) {
    const double gx = -n.x / n.z, gy = -n.y / n.z;  // z = z0 + gx x + gy y
    const double s = f / std::sqrt(1.0 + gx * gx + gy * gy);
    const double x = px + gx * s, y = py + gy * s;
    // Inside test by signed areas in XY.
    auto side = [&](const CVec3& a, const CVec3& b) {
      return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    const double s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) {
      const double z = t[0].z + gx * (x - t[0].x) + gy * (y - t[0].y);
      best = std::max(best, SphereLift(CVec3(x, y, z), px, py, f));
    }
  }
  return best;
}

// Tip height of a ball of radius f whose centre sits f above the tip (the ball may be
// smaller than f: a ball of radius f - s nested inside the same centre).
double BallTip(const std::vector<Tri>& tris, double px, double py, double f, double centreUp,
               double zFloor) {
  double h = zFloor;
  for (const Tri& t : tris) {
    const double c = SphereCentre(t, px, py, f);
    if (c != kMiss) h = std::max(h, c - centreUp);
  }
  return h;
}

// Builds the structure for one profile; the store is freed again by the fixture.
class Compensation : public ::testing::Test {
 protected:
  void SetUp() override { tdef_Init(); }
  void TearDown() override {
    TComp_srfTerm();
    tdef_Term();
  }
  void Build(TOOLDEF t, const std::vector<Tri>& tris, double zFloor) {
    ASSERT_GT(t.count, 0);
    profile = Copy(t);
    TComp_srfTerm();
    TComp_srfInit(t);
    ASSERT_FALSE(TComp_srfBuildSearchStructure(Corners(tris), zFloor));
  }
  static double Query(double x, double y) {
    DCRV3 p{x, y, 12345.0, 0};
    return TComp_srfComp(p);
  }
  Profile profile;
};

struct Cutter {
  const char* name;
  TOOLDEF (*build)();
};

const Cutter kCutters[] = {
    {"flat end", [] { return tdef_FlatEnd(3.0, 0.0); }},
    {"flat end with stock", [] { return tdef_FlatEnd(2.5, 0.4); }},
    {"bull nose", [] { return tdef_BullNose(4.0, 1.5, 0.0, 0.02); }},
    {"ball end", [] { return tdef_BallEnd(5.0, 0.0, 0.05); }},
    {"ball end with stock", [] { return tdef_BallEnd(4.0, 0.7, 0.05); }},
    {"tapered flat end", [] { return tdef_ConicFlatEnd(1.0, 4.0, 6.0, 0.0); }},
    {"tapered ball end", [] { return tdef_ConicBallEnd(2.0, 5.0, 8.0, 0.0, 0.05); }},
};

// Build with -DSTRESS for a long run (about 100,000 queries).
#ifndef STRESS
constexpr int kScenes = 3, kQueries = 40;
#else
constexpr int kScenes = 40, kQueries = 400;
#endif

TEST_F(Compensation, NeverGougesAndMatchesBruteForceDropForEveryCutter) {
  std::mt19937 rng(20261212);
  std::uniform_real_distribution<double> q(-6.0, 27.0);
  const double zFloor = -1.0;
  for (const Cutter& cut : kCutters) {
    for (int scene = 0; scene < kScenes; ++scene) {
      const std::vector<Tri> tris = RandomScene(rng);
      Build(cut.build(), tris, zFloor);
      for (int k = 0; k < kQueries; ++k) {
        const double x = q(rng), y = q(rng);
        const double got = Query(x, y);
        const double ref = ReferenceDrop(profile, tris, x, y, zFloor);
        ASSERT_GE(got, ref - 1e-9) << cut.name << " gouges at " << x << ", " << y;
        ASSERT_LE(got, ref + 1e-6) << cut.name << " too high at " << x << ", " << y;
      }
    }
  }
}

TEST_F(Compensation, BallEndProfileStaysInsideTheTrueBall) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> q(-6.0, 27.0);
  const double f = 5.0;
  TOOLDEF t = tdef_BallEnd(f, 0.0, 0.05);
  // The chords lie between the ball and the ball shrunk by their largest sagitta.
  double sag = 0.0;
  for (int i = 0; i + 1 < t.count; ++i) {
    const double mr = 0.5 * (t.radius[i] + t.radius[i + 1]);
    const double mh = 0.5 * (t.height[i] + t.height[i + 1]) - f;
    sag = std::max(sag, f - std::hypot(mr, mh));
  }
  ASSERT_LE(sag, 0.05);
  for (int scene = 0; scene < 3; ++scene) {
    const std::vector<Tri> tris = RandomScene(rng);
    Build(tdef_BallEnd(f, 0.0, 0.05), tris, -1.0);
    for (int k = 0; k < 60; ++k) {
      const double x = q(rng), y = q(rng);
      const double got = Query(x, y);
      const double outer = BallTip(tris, x, y, f, f, -1.0);
      const double inner = BallTip(tris, x, y, f - sag, f, -1.0);
      ASSERT_LE(got, outer + 1e-9) << x << ", " << y;
      ASSERT_GE(got, inner - 1e-9) << x << ", " << y;
    }
  }
}

std::vector<Tri> FlatSquare(double z) {
  const CVec3 a(0, 0, z), b(20, 0, z), c(20, 20, z), d(0, 20, z);
  return {{a, b, c}, {a, c, d}};
}

TEST_F(Compensation, FlatFaceUnderBallEnd) {
  Build(tdef_BallEnd(5.0, 0.0, 0.05), FlatSquare(10.0), 0.0);
  for (double x : {0.5, 3.0, 10.0, 17.2, 19.9}) EXPECT_EQ(Query(x, 10.0), 10.0) << x;
  // 3 mm outside the edge the ball touches the edge: 10 - (5 - 4) = 9, never above.
  const double expected = 10.0 - (5.0 - std::sqrt(25.0 - 9.0));
  const double out = Query(23.0, 10.0);
  EXPECT_LE(out, expected + 1e-12);
  // The chord below the arc at radius 3 is within the tolerance along the normal.
  EXPECT_GE(out, expected - 0.05 / (4.0 / 5.0));
  EXPECT_EQ(Query(26.0, 10.0), 0.0);
  EXPECT_EQ(Query(-6.0, 10.0), 0.0);
}

TEST_F(Compensation, SpikeUnderBallEnd) {
  std::vector<Tri> spike = {{CVec3(0, 0, 0), CVec3(0, 0, 0), CVec3(0, 0, 20)}};
  Build(tdef_BallEnd(5.0, 0.0, 0.05), spike, 0.0);
  const double expected = 20.0 - (5.0 - 4.0);
  for (double a : {0.0, 0.7, 2.0, 4.0}) {
    const double got = Query(3.0 * std::cos(a), 3.0 * std::sin(a));
    EXPECT_LE(got, expected + 1e-12) << a;
    EXPECT_GE(got, expected - 0.05 / (4.0 / 5.0)) << a;
  }
  EXPECT_EQ(Query(0.0, 0.0), 20.0);
  EXPECT_EQ(Query(5.5, 0.0), 0.0);
}

TEST_F(Compensation, FlatEndOverFaceAndAtItsReach) {
  Build(tdef_FlatEnd(2.0, 0.0), FlatSquare(4.0), -3.0);
  EXPECT_EQ(Query(10.0, 10.0), 4.0);
  EXPECT_EQ(Query(21.0, 10.0), 4.0);   // rim still over the face
  EXPECT_EQ(Query(22.0, 10.0), -3.0);  // exactly the reach: no contact
  EXPECT_EQ(Query(-2.0, 5.0), -3.0);
}

TEST_F(Compensation, QueriesOutsideTheGridAreClamped) {
  Build(tdef_BallEnd(2.0, 0.0, 0.05), FlatSquare(1.0), -5.0);
  const TCOMP_GRID_INFO info = TComp_srfGridInfo();
  EXPECT_DOUBLE_EQ(info.cell, 4.0);
  EXPECT_EQ(info.nx, 6);  // trunc(20 / 4 + 1)
  EXPECT_EQ(info.ny, 6);
  EXPECT_EQ(Query(-1000.0, 10.0), -5.0);
  EXPECT_EQ(Query(1e9, -1e9), -5.0);
  // Just outside the box the border cell still sees the face.
  const double edge = Query(-1.0, 10.0);
  EXPECT_LE(edge, 1.0 - (2.0 - std::sqrt(3.0)) + 1e-12);
  EXPECT_GT(edge, 0.0);
  EXPECT_EQ(Query(std::nan(""), 3.0), -5.0);
}

TEST_F(Compensation, NeverBelowTheFloor) {
  std::vector<Tri> low = {{CVec3(0, 0, -10), CVec3(10, 0, -10), CVec3(0, 10, -10)}};
  Build(tdef_BallEnd(3.0, 0.0, 0.05), low, 2.5);
  for (double x = -5; x <= 15; x += 1.25) EXPECT_EQ(Query(x, 2.0), 2.5);
}

// Each cell lists exactly the faces whose XY extent overlaps the cell grown by R (open
// intervals), highest first and level ones in face order; built by one thread or by several,
// the lists are the same, order included.
TEST_F(Compensation, GridCellsListTheFacesInReachWhenBuiltInParallel) {
  std::vector<std::vector<int>> firstLists;
  for (const int jobs : {1, 3}) {
    TComp_srfTerm();
    TComp_srfSetJobs(jobs);
    std::mt19937 rng(3);
    std::vector<Tri> tris;
    std::uniform_real_distribution<double> p(0.0, 40.0), s(0.0, 6.0), z(0.0, 10.0);
    // Heights in half millimetres: many faces are level with others. Enough faces for the
    // threads to share the ordering and the filling.
    auto level = [&] { return std::round(2.0 * z(rng)) / 2.0; };
    for (int i = 0; i < 30000; ++i) {
      const double x = p(rng), y = p(rng);
      tris.push_back(
          {CVec3(x, y, level()), CVec3(x + s(rng), y, level()), CVec3(x, y + s(rng), level())});
    }
    Build(tdef_BallEnd(2.0, 0.0, 0.05), tris, 0.0);
    const TCOMP_GRID_INFO g = TComp_srfGridInfo();
    const double R = g.reach;
    for (int i = 0; i < g.nx; ++i)
      for (int j = 0; j < g.ny; ++j) {
        std::vector<int> want;
        for (int f = 0; f < static_cast<int>(tris.size()); ++f) {
          const Tri& t = tris[f];
          const double lx = g.xmin - R + 2 * R * i, ux = g.xmin + 2 * R * (i + 1) + R;
          const double ly = g.ymin - R + 2 * R * j, uy = g.ymin + 2 * R * (j + 1) + R;
          bool gx = false, lx2 = false, gy = false, ly2 = false;
          for (const CVec3& v : t) {
            gx |= v.x > lx;
            lx2 |= v.x < ux;
            gy |= v.y > ly;
            ly2 |= v.y < uy;
          }
          if (gx && lx2 && gy && ly2) want.push_back(f);
        }
        std::vector<int> got = TComp_srfCellFaces(i, j);
        auto top = [&](int f) { return std::max({tris[f][0].z, tris[f][1].z, tris[f][2].z}); };
        for (size_t k = 1; k < got.size(); ++k) {
          const double above = top(got[k - 1]), below = top(got[k]);
          EXPECT_TRUE(above > below || (above == below && got[k - 1] < got[k]))
              << i << ", " << j << " at " << k;
        }
        if (jobs == 1)
          firstLists.push_back(got);
        else
          EXPECT_EQ(got, firstLists[static_cast<size_t>(i) * g.ny + j]) << i << ", " << j;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << i << ", " << j;
      }
  }
  TComp_srfSetJobs(1);
}

TEST_F(Compensation, BuildReportsProgressAndStopsOnEscape) {
  std::vector<Tri> tris;
  for (int i = 0; i < 2500; ++i)
    tris.push_back({CVec3(i * 0.01, 0, 0), CVec3(i * 0.01 + 1, 0, 0), CVec3(i * 0.01, 1, 1)});
  {
    RecorderFrontEnd rec;
    Build(tdef_BallEnd(2.0, 0.0, 0.05), tris, 0.0);
    ASSERT_EQ(rec.statusTexts.size(), 2u);
    EXPECT_EQ(rec.statusTexts[0], "Preparing search structure...");
    EXPECT_EQ(rec.statusTexts[1], "Z Sorting search structure...");
    EXPECT_FALSE(rec.statusVisible);
    EXPECT_TRUE(TComp_srfGridInfo().built);
  }
  TComp_srfTerm();
  {
    RecorderFrontEnd rec;
    rec.PressEscapeAtPoll(2);  // the face loop polls at faces 0, 1000, 2000
    TOOLDEF t = tdef_BallEnd(2.0, 0.0, 0.05);
    TComp_srfInit(t);
    EXPECT_TRUE(TComp_srfBuildSearchStructure(Corners(tris), 0.0));
    EXPECT_FALSE(rec.statusVisible);
    EXPECT_FALSE(TComp_srfGridInfo().built);
  }
  TComp_srfTerm();
  {
    RecorderFrontEnd rec;
    rec.PressEscapeAtPoll(3 + 1);  // three face polls, then the first cell of the sort
    TOOLDEF t = tdef_BallEnd(2.0, 0.0, 0.05);
    TComp_srfInit(t);
    EXPECT_TRUE(TComp_srfBuildSearchStructure(Corners(tris), 0.0));
    EXPECT_EQ(rec.statusTexts.back(), "Z Sorting search structure...");
    // An abort during the sort leaves the structure marked as built until Term.
    EXPECT_TRUE(TComp_srfGridInfo().built);
    EXPECT_FALSE(TComp_srfBuildSearchStructure(Corners(tris), 0.0));
  }
}

}  // namespace

namespace {

// Any number of threads may query the built structure at once and get what one thread gets.
TEST(CompensationThreads, ConcurrentQueriesMatchSequentialOnes) {
  tdef_Init();
  std::mt19937 rng(11);
  std::vector<Tri> tris;
  for (int s = 0; s < 4; ++s) {
    const std::vector<Tri> part = RandomScene(rng);
    for (Tri t : part) {
      for (CVec3& v : t) v += CVec3(30.0 * s, 0.0, 0.0);
      tris.push_back(t);
    }
  }
  TOOLDEF t = tdef_BallEnd(5.0, 0.0, 0.05);
  TComp_srfInit(t);
  ASSERT_FALSE(TComp_srfBuildSearchStructure(Corners(tris), -1.0));
  std::uniform_real_distribution<double> qx(-6.0, 120.0), qy(-6.0, 27.0);
  std::vector<DCRV3> pts;
  for (int i = 0; i < 4000; ++i) pts.push_back({qx(rng), qy(rng), 0.0, 0});
  std::vector<double> want;
  for (const DCRV3& p : pts) want.push_back(TComp_srfComp(p));
  constexpr int kThreads = 8;
  std::vector<std::vector<double>> got(kThreads, std::vector<double>(pts.size()));
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      // Each thread walks the points from a different start.
      for (size_t i = 0; i < pts.size(); ++i) {
        const size_t j = (i + k * 500) % pts.size();
        got[k][j] = TComp_srfComp(pts[j]);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int k = 0; k < kThreads; ++k) EXPECT_EQ(got[k], want) << k;
  TComp_srfTerm();
  tdef_Term();
}

}  // namespace
