#pragma once
// The part within a block layer and how deep a ball moving along straight moves comes into
// it, searched along each move against the triangles; shares nothing with the program's
// compensation.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/RefDistance.h"

namespace testref {

struct Move {
  CVec3 from, to;
};

// The parts of a triangle between two heights (material above or below belongs to other
// blocks), as triangles.
inline void ClipToSlab(const Tri& t, double lo, double hi, std::vector<Tri>& out) {
  std::vector<CVec3> poly(t.begin(), t.end());
  auto clip = [&](double level, bool keepBelow) {
    std::vector<CVec3> res;
    for (size_t i = 0; i < poly.size(); ++i) {
      const CVec3& a = poly[i];
      const CVec3& b = poly[(i + 1) % poly.size()];
      const bool ina = keepBelow ? a.z <= level : a.z >= level;
      const bool inb = keepBelow ? b.z <= level : b.z >= level;
      if (ina) res.push_back(a);
      if (ina != inb) res.push_back(a + (b - a) * ((level - a.z) / (b.z - a.z)));
    }
    poly.swap(res);
  };
  clip(hi, true);
  if (poly.size() >= 3) clip(lo, false);
  for (size_t i = 1; i + 1 < poly.size(); ++i) out.push_back({poly[0], poly[i], poly[i + 1]});
}

// Triangles bucketed in XY.
class Buckets {
 public:
  Buckets(std::vector<Tri> tris, double cell) : tris_(std::move(tris)), cell_(cell) {
    if (tris_.empty()) return;
    lo_ = CVec3(1e300, 1e300, 0);
    CVec3 hi(-1e300, -1e300, 0);
    for (const Tri& t : tris_)
      for (const CVec3& v : t) {
        lo_.x = std::min(lo_.x, v.x), lo_.y = std::min(lo_.y, v.y);
        hi.x = std::max(hi.x, v.x), hi.y = std::max(hi.y, v.y);
      }
    nx_ = static_cast<int>((hi.x - lo_.x) / cell_) + 1;
    ny_ = static_cast<int>((hi.y - lo_.y) / cell_) + 1;
    cells_.resize(static_cast<size_t>(nx_) * ny_);
    for (size_t k = 0; k < tris_.size(); ++k) {
      const Tri& t = tris_[k];
      const int i0 = I(std::min({t[0].x, t[1].x, t[2].x}), lo_.x, nx_);
      const int i1 = I(std::max({t[0].x, t[1].x, t[2].x}), lo_.x, nx_);
      const int j0 = I(std::min({t[0].y, t[1].y, t[2].y}), lo_.y, ny_);
      const int j1 = I(std::max({t[0].y, t[1].y, t[2].y}), lo_.y, ny_);
      for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) cells_[static_cast<size_t>(i) * ny_ + j].push_back(k);
    }
  }
  // Indices of the triangles near the box [x0, x1] x [y0, y1] (with repeats).
  void Near(double x0, double x1, double y0, double y1, std::vector<size_t>& out) const {
    out.clear();
    if (cells_.empty()) return;
    for (int i = I(x0, lo_.x, nx_); i <= I(x1, lo_.x, nx_); ++i)
      for (int j = I(y0, lo_.y, ny_); j <= I(y1, lo_.y, ny_); ++j)
        for (size_t k : cells_[static_cast<size_t>(i) * ny_ + j]) out.push_back(k);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  const Tri& operator[](size_t k) const { return tris_[k]; }

 private:
  int I(double v, double o, int n) const {
    return std::clamp(static_cast<int>(std::floor((v - o) / cell_)), 0, n - 1);
  }
  std::vector<Tri> tris_;
  double cell_;
  CVec3 lo_;
  int nx_ = 0, ny_ = 0;
  std::vector<std::vector<size_t>> cells_;
};

// Deepest cut of a ball of radius r along the moves (tip positions), in mm along the normal:
// r less the smallest distance of its centre to the triangles. The distance to one triangle
// is convex along a straight move, so a ternary search per triangle finds its smallest value.
inline double DeepestCut(const std::vector<Move>& moves, const Buckets& tris, double r,
                         double zShift) {
  double deepest = -1e300;
  std::vector<size_t> near;
  for (const Move& m : moves) {
    const CVec3 a = m.from + CVec3(0, 0, r + zShift), b = m.to + CVec3(0, 0, r + zShift);
    tris.Near(std::min(a.x, b.x) - r, std::max(a.x, b.x) + r, std::min(a.y, b.y) - r,
              std::max(a.y, b.y) + r, near);
    for (size_t k : near) {
      const Tri& t = tris[k];
      auto d = [&](double u) { return PointTriangle(a + (b - a) * u, t); };
      // Too far from the whole move to matter.
      const double da = d(0.0), db = d(1.0);
      if (std::min(da, db) - (b - a).Length() > r) continue;
      // Convex and changing by at most the move's length: never below this.
      const double L = (b - a).Length();
      if (r - 0.5 * (da + db - L) <= deepest) continue;
      const double g = 0.5 * (std::sqrt(5.0) - 1.0);
      double lo = 0.0, hi = 1.0, x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
      double f1 = d(x1), f2 = d(x2);
      for (int it = 0; it < 45; ++it) {
        if (f1 < f2) {
          hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = d(x1);
        } else {
          lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = d(x2);
        }
      }
      deepest = std::max(deepest, r - std::min({da, db, f1, f2}));
    }
  }
  return deepest;
}

// The part of a triangle inside the prebench: above its floor (z = 0) and within the
// polygon of 4096 sides inscribed in its wall's circle. The channel surfaces run on past both.
inline void ClipToPrebench(const Tri& t, double radius, std::vector<Tri>& out) {
  const double pi = std::acos(-1.0);
  const int sides = 4096;
  const double inner = radius * std::cos(pi / sides);
  bool inside = true;
  for (const CVec3& v : t) inside = inside && v.z >= 0 && std::hypot(v.x, v.y) <= inner;
  if (inside) {
    out.push_back(t);
    return;
  }
  std::vector<CVec3> poly(t.begin(), t.end());
  auto clip = [&poly](auto side) {  // keeps side(p) <= 0
    std::vector<CVec3> res;
    for (size_t i = 0; i < poly.size(); ++i) {
      const CVec3& a = poly[i];
      const CVec3& b = poly[(i + 1) % poly.size()];
      const double fa = side(a), fb = side(b);
      if (fa <= 0) res.push_back(a);
      if ((fa <= 0) != (fb <= 0)) res.push_back(a + (b - a) * (fa / (fa - fb)));
    }
    poly.swap(res);
  };
  clip([](const CVec3& p) { return -p.z; });
  // Every side a vertex lies beyond, and the sides between them.
  std::vector<int> beyond;
  for (int k = 0; k < sides; ++k) {
    const double a = (k + 0.5) * 2 * pi / sides, c = std::cos(a), s = std::sin(a);
    bool out_ = false;
    for (const CVec3& v : poly) out_ = out_ || c * v.x + s * v.y > inner;
    if (out_) beyond.push_back(k);
  }
  for (int k : beyond) {
    const double a = (k + 0.5) * 2 * pi / sides, c = std::cos(a), s = std::sin(a);
    if (poly.size() < 3) break;
    clip([&](const CVec3& p) { return c * p.x + s * p.y - inner; });
  }
  for (size_t i = 1; i + 1 < poly.size(); ++i) out.push_back({poly[0], poly[i], poly[i + 1]});
}

}  // namespace testref
