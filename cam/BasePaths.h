#pragma once
// Operations on tool paths and on layer copies of the prebench record that the milling plan
// is built from. Paths are vectors of DCRV3; CRV_SUBCRV starts a sub-curve (a separate move).
#include <functional>
#include <vector>

#include "geometry/Crv.h"
#include "geometry/Vec.h"

struct BASE;
class CTriangleMesh;

// The path with a point added wherever a segment inside a sub-curve crosses the level z.
std::vector<DCRV3> bf_InsertPointsInZ(double z, const std::vector<DCRV3>& path);
// Keeps what lies at or above z; the pieces restart with CRV_SUBCRV where they leave the level.
void bf_ClampToMinZ(double z, std::vector<DCRV3>& path);
// Keeps what lies at or below z; the pieces restart with CRV_SUBCRV where they come back down.
void bf_ClampToMaxZ(double z, std::vector<DCRV3>& path);
// Chains sub-curves whose ends lie closer than two step-overs (cnc), so short hops are cut
// instead of retracted.
void bf_LinkSubcrv(std::vector<DCRV3>& path);
// Same with an explicit distance limit.
void bf_LinkSubcrv(std::vector<DCRV3>& path, double limit);
// Same, linking only where `cuts(from, to)` accepts the straight cut between the two ends; a
// nearest end that it refuses stays a separate move.
void bf_LinkSubcrv(std::vector<DCRV3>& path, double limit,
                   const std::function<bool(const DCRV3&, const DCRV3&)>& cuts);
void bf_MovePath(const CVec3& d, std::vector<DCRV3>& path);
// Cuts the meshes of a layer copy of the record to [lo, hi], moves them down by lo and
// refreshes the record's box. Absent meshes are skipped.
void bf_FlatenMeshes(BASE& b, double lo, double hi);
// The same for one mesh of the record b (its surface when `surface`, else the cylinder or a
// channel), which needs its face list, and for the surface its bounds, to be up to date; and
// the record's box from its meshes' boxes afterwards. Meshes of one record may be cut on
// different threads.
void bf_FlattenLayerMesh(const BASE& b, CTriangleMesh& m, bool surface, double lo, double hi);
void bf_LayerBox(BASE& b);
// Arc passes on the outer diameter where the outlet and the channels leave the prebench.
void bf_CalcPerimeter(BASE& b, double zBottom, double zTop, double stepDown, double toolRadius,
                      std::vector<DCRV3>& path);
// Zigzag areas (Z 500, for the compensation to place) beside the channels where they turn
// tangential to the prebench.
void bf_FindScallopAreas(BASE& b, std::vector<DCRV3>& path);
