#pragma once
// Distances between straight pieces.
#include "geometry/Vec.h"

// Squared distance between the segments p1q1 and p2q2 (either may be a point).
double geo_SegmentSegmentDist2(const CVec3& p1, const CVec3& q1, const CVec3& p2, const CVec3& q2);
