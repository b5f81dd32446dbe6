#pragma once
// Exact geometry of a ball end against one triangle: the highest ball centre over an XY
// position at which the ball touches the triangle (its interior, an edge or a corner), and the
// distance from a straight move of the ball centre to the triangle. A chord profile of the ball
// lies inside the real ball, so only these closed forms keep the real cutter off the surface.
#include "geometry/Vec.h"

struct BALL_TRI {
  CVec3 n;  // unit normal with n.z >= 0 (zero for a face without area)
  CVec3 a, b, c;
  bool facet = false;  // n.z large enough for the tangency inside the face to be computed
  // Per edge ab, bc, ca: 1 / |D_xy|^2 (0 for a vertical edge), D.z / (|D| |D_xy|) and
  // |D_xy| / |D|: where the ball rests on the edge and how high, without a square root.
  double invL2[3] = {0, 0, 0};
  double k1[3] = {0, 0, 0};
  double k2[3] = {0, 0, 0};
};

void ball_Prepare(const CVec3& a, const CVec3& b, const CVec3& c, BALL_TRI& t);

// Highest centre height of a ball of radius r, centred over (px, py), that touches the
// triangle; -infinity when no point of it lies closer than r in XY.
double ball_Centre(const BALL_TRI& t, double px, double py, double r);

// Squared distance between the segment pq and the triangle abc (also when abc has no area).
// Without `ends` the distances of p and q themselves to the triangle are left out: the result
// is then the distance only where it is below theirs (the nearest pair of a segment and a
// triangle joins an end of the segment to the triangle, an edge to the segment, or they cross).
double ball_SegmentTriangleDist2(const CVec3& p, const CVec3& q, const CVec3& a, const CVec3& b,
                                 const CVec3& c, bool ends = true);

// A quick proof that the segment pq keeps at least `lim` from the triangle: the distance from
// a point moving along a line to a convex set is a convex function of the way gone, so its
// value and slope at both ends bound it from below. true = proven; false = not known (the
// exact distance must decide). Needs t.n (a face with area).
bool ball_MoveStaysClear(const CVec3& p, const CVec3& q, const BALL_TRI& t, double lim);
