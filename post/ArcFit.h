#pragma once
// Arc fitting for the G-code writer: runs of cutting moves that lie close to a circular or
// helical arc in the XY plane become one arc move with its centre given as I J. Every arc is
// judged as the controller will run it: from the written start to the written end, around
// the written centre, with Z changing evenly along the angle.
#include <cstddef>
#include <vector>

#include "geometry/Vec.h"

struct ARC_RULES {
  double tolerance = 0.005;  // mm: how far the arc may stand off the lines it replaces
  double unit = 1.0;         // mm per program unit (25.4 for inches)
  int centreDecimals = 4;    // decimals of the written I and J, in program units
  double minRadius = 0.5;    // mm; controllers refuse or mangle smaller and larger arcs
  double maxRadius = 5000.0;
  double minLength = 0.5;   // mm along the arc: shorter runs stay lines
  size_t maxPoints = 4096;  // points one arc may replace, bounding the search
};

// A piece of a run of points: a line to point `end`, or an arc from the previous piece's end
// to `end` around (cx, cy).
struct ARC_PIECE {
  size_t end = 0;
  bool arc = false;
  bool ccw = false;         // G3 when set, G2 otherwise
  double i = 0.0, j = 0.0;  // centre less the arc's start, mm, as it is written
};

// The largest distance between the arc (start p[0], end p.back(), centre offset (i, j) from
// the start, counter-clockwise when ccw) and the lines through the points, both ways; a
// value above every tolerance when the points do not run around the centre in one direction.
double arc_Deviation(const std::vector<CVec3>& points, size_t first, size_t last, double i,
                     double j, bool ccw);

// Splits the points of a run of cutting moves (as they are written, the first one being
// where the tool stands) into lines and arcs; the pieces cover points 1 .. size - 1 in order.
std::vector<ARC_PIECE> arc_Fit(const std::vector<CVec3>& points, const ARC_RULES& rules);
