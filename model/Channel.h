#pragma once
// Channel and dead-end surfaces: cross-sections swept along the spines.
#include <vector>

#include "geometry/Vec.h"
#include "model/Spine.h"

class CTriangleMesh;
struct BASE;

// Carries a profile to a spine sample; t is the unit travel direction in XY. The profile's
// x axis points to the right of the travel, its y axis is +Z.
void ch_PlaceSection(const std::vector<CVec2>& profile, double sx, double sy, double sz, CVec2 t,
                     std::vector<CVec3>& ring);

// Appends the band of triangles between ring a and the following ring b (|b| >= |a|).
void ch_JoinSections(CTriangleMesh* mesh, const std::vector<CVec3>& a, const std::vector<CVec3>& b);

// Sweeps the channel profile of entry k along its spine into the entry's mesh. On failure
// (no ring can be formed, or a spine step of length 0) the entry is left without a mesh, so
// nothing half-built reaches drawing, milling or export. The two values are not used.
bool ch_MakeChannelSurface(int k, BASE& base, double stepOver, double toolRadius,
                           std::vector<SPINE>& spine);

// Straight channel from the centre to the outlet with a rounded end, in channel entry 0.
// True, with nothing touched, when the dead-end diameter is not above 0; true with entry 0
// left without a mesh when no profile can be formed.
bool ch_MakeDeadEndSurface(BASE& base, double stepOver, double toolRadius);
