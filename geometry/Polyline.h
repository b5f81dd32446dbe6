#pragma once
// Small routines on curve point arrays and segments shared by the path, post-processing and
// contour code.
#include <vector>

#include "geometry/Crv.h"
#include "geometry/Vec.h"

// Sub-curve starts of a path: returns a new int[n + 1] (release with delete[]) holding the
// indices of the n points that carry CRV_SUBCRV, ascending, followed by the point count.
// Sub-curve i is the range [result[i], result[i + 1]).
int* div_Subcrv(const std::vector<DCRV3>& path, int& n);

// Drops points within 0.001 mm of the previous kept point and points exactly on the line
// through their neighbours; flagged points stay. Returns the number of points removed.
int div_RemovePointsOnLine(std::vector<DCRV3>& path);

// True when segments a1-a2 and b1-b2 intersect (end points included); p receives the
// intersection point, and is untouched on false.
bool div_LinesIntersect2(const CVec2& a1, const CVec2& a2, const CVec2& b1, const CVec2& b2,
                         CVec2& p);

// A thinner copy of a path for drawing: within each run between flagged points, points
// closer than `tolerance` to the chord of the points kept around them go (Douglas-Peucker).
// Flagged points, the points before them and both ends stay, so the sub-curves and the
// moves between them are those of the path.
std::vector<DCRV3> div_Thin(const std::vector<DCRV3>& path, double tolerance);
// div_Thin with the smallest tolerance (from a ten-thousandth of the path's box, doubled
// each time) that leaves at most `maxPoints` points, or as few as the runs allow.
std::vector<DCRV3> div_ThinTo(const std::vector<DCRV3>& path, size_t maxPoints);
