#pragma once
// Triangle-triangle intersection after Guigue and Devillers ("Fast and robust triangle-triangle
// overlap test using orientation predicates", 2003): only signs of 3x3 determinants decide,
// and the segment ends are constructed from the edges those signs select.
#include "geometry/Vec.h"

// True when triangle (p1, q1, r1) and triangle (p2, q2, r2) meet and are not coplanar; s and t
// then receive the ends of the segment they share. False (s, t untouched) when they do not
// meet or lie in one plane.
bool TriTri_Intersect(CVec3& p1, CVec3& q1, CVec3& r1, CVec3& p2, CVec3& q2, CVec3& r2, CVec3& s,
                      CVec3& t);

// The full test: 1 when the closed triangles share a point, 0 otherwise. `coplanar` tells
// whether they lie in one plane; s and t are written only for a non-coplanar overlap.
int TriTri_Test(const CVec3& p1, const CVec3& q1, const CVec3& r1, const CVec3& p2, const CVec3& q2,
                const CVec3& r2, bool& coplanar, CVec3& s, CVec3& t);

// Overlap of two closed triangles lying in one plane with normal n.
bool TriTri_Coplanar(const CVec3& p1, const CVec3& q1, const CVec3& r1, const CVec3& p2,
                     const CVec3& q2, const CVec3& r2, const CVec3& n);
