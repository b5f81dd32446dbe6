#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Delauney/PlanarGeometry.h"

using PlanarGeometry::CTri2;
using PlanarGeometry::CTriangleMesh2;
using PlanarGeometry::CVertex2;

namespace {

struct P {
  double x, y;
};

CVertex2 V(const P& p) { return CVertex2{p.x, p.y, 0}; }

double Orient(const P& a, const P& b, const P& c) {
  return CBasic2Dpred_Rob::OrientExact(V(a), V(b), V(c));
}

// Interval bounds first, exact digits when they do not decide.
double InCircleSign(const CVertex2& a, const CVertex2& b, const CVertex2& c, const CVertex2& d) {
  const double s = CBasic2Dpred_Rob::InCircleInterval(a, b, c, d);
  return s != 0 ? s : CBasic2Dpred_Rob::InCircleExact(a, b, c, d);
}

struct Result {
  std::vector<std::array<int, 3>> faces;  // point indices
  bool cancelled = false;
};

// Runs the planar triangulation on the points (index = position in `pts`) and checks the
// neighbour links of the working set.
Result Triangulate(const std::vector<P>& pts, bool trim, bool robust = true) {
  CTriangleMesh2 work;
  for (std::size_t i = 0; i < pts.size(); ++i)
    work.vertices.push_back(CVertex2{pts[i].x, pts[i].y, static_cast<int32_t>(i)});
  CBasic2Dpred_Rob& pred = dl_Predicates();
  const bool was = pred.robust;
  pred.robust = robust;
  Result r;
  r.cancelled = PlanarGeometry::Delauney2D(work, trim);
  pred.robust = was;
  for (const CTri2* t : work.triangles) {
    // Every link is mutual.
    for (int k = 0; k < 3; ++k) {
      const CTri2* n = t->nbr[k];
      EXPECT_NE(n, nullptr);
      if (!n) continue;
      EXPECT_TRUE(n->nbr[0] == t || n->nbr[1] == t || n->nbr[2] == t);
    }
    if (t->IsGhost()) continue;
    r.faces.push_back({t->corner[0]->index, t->corner[1]->index, t->corner[2]->index});
  }
  return r;
}

// Number of points on the boundary of the convex hull (collinear ones included), or -1 when
// all points are collinear.
int BoundaryCount(const std::vector<P>& distinct) {
  std::vector<P> s = distinct;
  std::sort(s.begin(), s.end(),
            [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<P> h;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t start = h.size();
    for (const P& p : s) {
      while (h.size() >= start + 2 && Orient(h[h.size() - 2], h.back(), p) <= 0) h.pop_back();
      h.push_back(p);
    }
    h.pop_back();
    std::reverse(s.begin(), s.end());
  }
  if (h.size() < 3) return -1;
  int k = 0;
  for (const P& p : distinct) {
    for (std::size_t i = 0; i < h.size(); ++i) {
      const P& a = h[i];
      const P& b = h[(i + 1) % h.size()];
      if (Orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
          std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y)) {
        ++k;
        break;
      }
    }
  }
  return k;
}

double HullArea(const std::vector<P>& distinct) {
  std::vector<P> s = distinct;
  std::sort(s.begin(), s.end(),
            [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<P> h;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t start = h.size();
    for (const P& p : s) {
      while (h.size() >= start + 2 && Orient(h[h.size() - 2], h.back(), p) <= 0) h.pop_back();
      h.push_back(p);
    }
    h.pop_back();
    std::reverse(s.begin(), s.end());
  }
  // Fan from the first corner, on differences (the sets may lie far from the origin).
  double a = 0;
  for (std::size_t i = 1; i + 1 < h.size(); ++i)
    a += (h[i].x - h[0].x) * (h[i + 1].y - h[0].y) - (h[i + 1].x - h[0].x) * (h[i].y - h[0].y);
  return a / 2;
}

// The properties every result must have; `full` = untrimmed, so the hull must be covered.
void CheckTriangulation(const std::vector<P>& pts, const Result& r, bool full, bool delaunay) {
  // Distinct positions; the first index met for each.
  std::map<std::pair<double, double>, std::vector<int>> at;
  for (std::size_t i = 0; i < pts.size(); ++i) at[{pts[i].x, pts[i].y}].push_back(int(i));
  std::vector<P> distinct;
  for (const auto& e : at) distinct.push_back({e.first.first, e.first.second});

  std::set<std::pair<int, int>> directed;
  std::set<int> used;
  double area = 0;
  for (const auto& f : r.faces) {
    const P &a = pts[f[0]], &b = pts[f[1]], &c = pts[f[2]];
    ASSERT_GT(Orient(a, b, c), 0) << "face not counter-clockwise";
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(directed.insert({f[k], f[(k + 1) % 3]}).second) << "edge used twice";
      used.insert(f[k]);
    }
    area += ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  // A repeated position takes part through one vertex only.
  for (const auto& e : at) {
    int n = 0;
    for (int i : e.second) n += used.count(i) ? 1 : 0;
    EXPECT_LE(n, 1);
  }
  if (full) {
    const int k = BoundaryCount(distinct);
    if (k < 0) {
      EXPECT_TRUE(r.faces.empty());
    } else {
      const int n = static_cast<int>(distinct.size());
      EXPECT_EQ(static_cast<int>(r.faces.size()), 2 * n - k - 2);
      EXPECT_EQ(static_cast<int>(used.size()), n);
      const double hull = HullArea(distinct);
      EXPECT_NEAR(area, hull, 1e-9 * std::fabs(hull));
    }
  }
  if (delaunay) {
    for (const auto& f : r.faces) {
      const CVertex2 a = V(pts[f[0]]), b = V(pts[f[1]]), c = V(pts[f[2]]);
      for (const P& p : distinct)
        ASSERT_LE(InCircleSign(a, b, c, V(p)), 0) << "point inside a circumcircle";
    }
  }
}

std::vector<P> RandomPoints(int n, unsigned seed, double size = 100.0) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-size, size);
  std::vector<P> p(n);
  for (auto& q : p) q = {u(rng), u(rng)};
  return p;
}

std::vector<P> Clustered(int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-500, 500);
  std::normal_distribution<double> g(0.0, 1e-3);
  std::vector<P> p;
  while (static_cast<int>(p.size()) < n) {
    const P c{u(rng), u(rng)};
    for (int i = 0; i < 40; ++i) p.push_back({c.x + g(rng), c.y + g(rng)});
  }
  return p;
}

std::vector<P> Lattice(double step, double radius) {
  std::vector<P> p;
  const int m = static_cast<int>(radius / step) + 1;
  for (int i = -m; i <= m; ++i)
    for (int j = -m; j <= m; ++j) {
      const double x = i * step, y = j * step;
      if (x * x + y * y <= radius * radius) p.push_back({x, y});
    }
  return p;
}

// Exactly cocircular points: integer points on circles x^2 + y^2 = 5^2, 25^2, 65^2.
std::vector<P> Cocircular() {
  std::vector<P> p;
  for (int r : {5, 25, 65})
    for (int x = -r; x <= r; ++x)
      for (int y = -r; y <= r; ++y)
        if (x * x + y * y == r * r) p.push_back({double(x), double(y)});
  return p;
}

}  // namespace

struct NamedSet {
  const char* name;
  std::vector<P> pts;
};

class PlanarSets : public ::testing::TestWithParam<int> {};

std::vector<NamedSet> AllSets() {
  std::vector<NamedSet> s;
  s.push_back({"random", RandomPoints(700, 1)});
  s.push_back({"random small", RandomPoints(9, 2)});
  s.push_back({"clustered", Clustered(600, 3)});
  {
    std::vector<P> line;
    for (int i = 0; i < 50; ++i) line.push_back({i * 0.37, 2 * i * 0.37 + 1});
    s.push_back({"collinear", line});
    line.push_back({3.0, -1.0});
    s.push_back({"collinear plus one", line});
  }
  {
    std::vector<P> d = RandomPoints(300, 4);
    std::vector<P> copy(d.begin(), d.begin() + 120);
    d.insert(d.end(), copy.begin(), copy.end());
    d.insert(d.end(), copy.begin(), copy.begin() + 30);
    s.push_back({"duplicated", d});
  }
  s.push_back({"integer grid", Lattice(1.0, 12.0)});
  s.push_back({"lattice 3.81", Lattice(3.81, 60.0)});
  {
    std::vector<P> g;
    for (int i = 0; i < 20; ++i)
      for (int j = 0; j < 20; ++j) g.push_back({double(i), double(j)});
    s.push_back({"square grid", g});
  }
  s.push_back({"cocircular", Cocircular()});
  {
    // Nearly collinear at 1e-12 on a long line.
    std::vector<P> n;
    for (int i = 0; i < 60; ++i) n.push_back({100.0 + i, 50.0 + ((i % 3) - 1) * 1e-12});
    n.push_back({130.0, 80.0});
    s.push_back({"near collinear", n});
  }
  return s;
}

TEST(PlanarDelauney, ValidAndEmptyCircleOnEveryPointSet) {
  for (const NamedSet& set : AllSets()) {
    SCOPED_TRACE(set.name);
    const Result r = Triangulate(set.pts, false, true);
    EXPECT_FALSE(r.cancelled);
    CheckTriangulation(set.pts, r, true, true);
  }
}

TEST(PlanarDelauney, TrimmedResultStaysValid) {
  for (const NamedSet& set : AllSets()) {
    SCOPED_TRACE(set.name);
    const Result r = Triangulate(set.pts, true, true);
    CheckTriangulation(set.pts, r, false, true);
  }
}

TEST(PlanarDelauney, PlainModeGivesAValidTriangulation) {
  for (const NamedSet& set : AllSets()) {
    SCOPED_TRACE(set.name);
    const Result r = Triangulate(set.pts, false, false);
    EXPECT_FALSE(r.cancelled);
    CheckTriangulation(set.pts, r, true, false);
  }
}

// Nearly degenerate sets on which plain determinants contradict each other: the result is
// still a triangulation of every point (the exact predicates take over when needed).
TEST(PlanarDelauney, PlainModeSurvivesNearlyDegenerateSets) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> jitter(-1e-13, 1e-13), ang(0, 6.283185307179586);
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<P> pts;
    switch (trial % 4) {
      case 0:  // lattice far from the origin, shaken at the last bits
        for (const P& p : Lattice(0.37, 6.0)) pts.push_back({p.x + 400 + jitter(rng), p.y - 300});
        break;
      case 1:  // points on a circle
        for (int i = 0; i < 400; ++i) {
          const double a = ang(rng);
          pts.push_back({250 + 7 * std::cos(a), -120 + 7 * std::sin(a)});
        }
        break;
      case 2:  // a few crossing lines with points off them by rounding only
        for (int l = 0; l < 5; ++l)
          for (int i = 0; i < 80; ++i) {
            const double t = i * 0.173, a = 0.3 + l * 0.61;
            pts.push_back({100 + t * std::cos(a), 200 + t * std::sin(a)});
          }
        break;
      default:  // cocircular integer points far away plus their shaken copies
        for (const P& p : Cocircular()) {
          pts.push_back({p.x * 1e-3 + 700, p.y * 1e-3 + 700});
          pts.push_back({p.x * 1e-3 + 700 + jitter(rng), p.y * 1e-3 + 700});
        }
        break;
    }
    SCOPED_TRACE(trial);
    const Result r = Triangulate(pts, false, false);
    EXPECT_FALSE(r.cancelled);
    CheckTriangulation(pts, r, true, false);
  }
}

TEST(PlanarDelauney, WorkingPointIsPacked) {
  static_assert(sizeof(CVertex2) == 20);
  EXPECT_EQ(offsetof(CVertex2, x), 0u);
  EXPECT_EQ(offsetof(CVertex2, y), 8u);
  EXPECT_EQ(offsetof(CVertex2, index), 16u);
  std::vector<CVertex2> v(2);
  EXPECT_EQ(reinterpret_cast<char*>(&v[1]) - reinterpret_cast<char*>(&v[0]), 20);
}

// A set big enough to be triangulated in two halves by two threads: a whole triangulation of
// every point, Delaunay across every inner edge (locally Delaunay everywhere is Delaunay), the
// edges of the final merge between the halves included.
TEST(PlanarDelauney, ParallelHalvesGiveTheDelaunayTriangulation) {
  const std::vector<P> random = RandomPoints(21000, 11);
  for (const bool robust : {true, false}) {
    SCOPED_TRACE(robust ? "robust" : "plain");
    const Result r = Triangulate(random, false, robust);
    EXPECT_FALSE(r.cancelled);
    CheckTriangulation(random, r, true, false);
    std::map<std::pair<int, int>, int> opposite;  // directed edge -> the face's third corner
    for (const auto& f : r.faces)
      for (int k = 0; k < 3; ++k) opposite[{f[k], f[(k + 1) % 3]}] = f[(k + 2) % 3];
    long inner = 0;
    for (const auto& [edge, c] : opposite) {
      const auto twin = opposite.find({edge.second, edge.first});
      if (twin == opposite.end()) continue;
      ++inner;
      ASSERT_LE(InCircleSign(V(random[edge.first]), V(random[edge.second]), V(random[c]),
                             V(random[twin->second])),
                0)
          << "edge " << edge.first << "-" << edge.second << " is not Delaunay";
    }
    EXPECT_GT(inner, static_cast<long>(random.size()));
  }
}

// A lattice as big as the simulation's, with the plain determinants: their result went round
// its hull twice (overlapping faces, 1.3 % more area than the hull) and passed the check that
// sends a doubtful result to the exact predicates.
TEST(PlanarDelauney, PlainModeOnABigLatticeGivesOneLayerOfFaces) {
  const std::vector<P> lattice = Lattice(3.81, 310.0);
  const Result r = Triangulate(lattice, false, false);
  EXPECT_FALSE(r.cancelled);
  CheckTriangulation(lattice, r, true, false);
}
