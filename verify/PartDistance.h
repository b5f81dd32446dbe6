#pragma once
// How close a ball centre moving along a straight line comes to the part: exact distances
// from a segment to the part's triangles, found through a grid of the triangles.
#include <array>
#include <cstdint>
#include <vector>

#include "geometry/Vec.h"

using VERIFY_TRI = std::array<CVec3, 3>;

class CPartDistance {
 public:
  // `jobs` threads build the grid; it is the same for any number of them.
  CPartDistance(std::vector<VERIFY_TRI> triangles, double cellSize, int jobs = 1);

  // The smallest distance from the segment [a, b] to the part when it is below `reach`;
  // `reach` otherwise. Safe to call from several threads at once.
  double SegmentDistance(const CVec3& a, const CVec3& b, double reach) const;

  bool Empty() const { return tris_.empty(); }

 private:
  struct SPHERE {
    CVec3 centre;
    double radius;
    CVec3 lo, hi;   // the triangle's box
    CVec3 normal;   // unit normal of its plane (zero for a degenerate triangle)
    double offset;  // normal . p for the points p of the plane
  };
  int Cell(double v, int axis) const;

  std::vector<VERIFY_TRI> tris_;
  std::vector<SPHERE> bounds_;
  double cell_ = 1.0;
  CVec3 origin_;
  int n_[3] = {0, 0, 0};
  std::vector<uint32_t> start_;  // per cell: first index into items_ (one more at the end)
  std::vector<uint32_t> items_;  // triangle indices, cell by cell
};

// Exact distance between a segment and a triangle (0 when they meet).
double verify_SegmentTriangle(const CVec3& p, const CVec3& q, const VERIFY_TRI& t);
