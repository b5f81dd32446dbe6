#pragma once
// Raw XY milling patterns around the prebench axis. All three clear the output first (on
// success) and flag the first point CRV_SUBCRV; angles are radians counter-clockwise from +X.
#include <vector>

#include "geometry/Crv.h"

// Inward Archimedean spiral over the disc of `radius`, one stepOver per revolution.
// Z of every point is `z` (a placeholder for the compensation). Returns true (and shows
// "Spiral path: Step across too big for this area") when fewer than two revolutions fit;
// the path is then left as it was.
bool path_CircleSpiral(double radius, double stepOver, double z, double tolerance,
                       std::vector<DCRV3>& path);

// Helix down a full circle from zTop to zBottom, one revolution per step, then a flat
// circle at zBottom. Fails silently on a non-positive step or height.
bool path_CircleStepCut(double radius, double stepDown, double zBottom, double zTop,
                        double tolerance, std::vector<DCRV3>& path);

// Flat arc passes from zTop down to zBottom, alternating direction, both ends of each pass
// marked. Fails silently on a non-positive step or height, and on an arc whose end angle is
// not above its start angle (the path is then emptied).
bool path_ArcStepCut(double radius, double startAngle, double endAngle, double stepDown,
                     double zBottom, double zTop, double tolerance, std::vector<DCRV3>& path);

// Largest angle of a chord of a circle of radius rho that stays within tolerance of it.
double path_ChordAngle(double rho, double tolerance);
