#pragma once
// Distances between straight pieces.
#include "geometry/Vec.h"

// Squared distance between the segments p1q1 and p2q2 (either may be a point).
double geo_SegmentSegmentDist2(const CVec3& p1, const CVec3& q1, const CVec3& p2, const CVec3& q2);
// The point of the triangle abc nearest to p (a corner of one without area when nothing else
// decides).
CVec3 geo_NearestOnTriangle(const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c);
