#pragma once
// Surface tool compensation: for an XY position, the highest cutter tip height at which a
// cutter of revolution (its TOOLDEF profile) touches a triangle, an edge or a vertex of the
// surface, or zFloor where the surface is lower. Built once per calculation, then read-only:
// any number of threads may call TComp_srfComp at once.
#include <vector>

#include "cam/ToolDef.h"
#include "geometry/Crv.h"
#include "geometry/Vec.h"

class CTriangleMesh;

// Copies the profile and sets the reach; does nothing while a structure is built. Always 0.
int TComp_srfInit(TOOLDEF& tool);
// The same for a ball end, answered exactly for the true ball of the given radius (the profile
// is still copied; it only describes the ball within its chord tolerance). Always 0.
int TComp_srfInitBall(TOOLDEF& tool, double radius);
bool TComp_srfIsBall();
// Threads that build a structure (at least 1); the structure is the same for any number.
void TComp_srfSetJobs(int jobs);
// Bakes the mesh placement into its vertices and builds the grid; true when ESC aborted.
bool TComp_srfBuildSearchStructure(CTriangleMesh* mesh, double zFloor);
// The same over a plain triangle list (three corners per face, already placed) inside the
// box bbMin..bbMax; without a box, the corners' own box is used. The corners' memory is given
// back before the grid is made.
bool TComp_srfBuildSearchStructure(std::vector<CVec3> corners, const CVec3& bbMin,
                                   const CVec3& bbMax, double zFloor);
bool TComp_srfBuildSearchStructure(std::vector<CVec3> corners, double zFloor);
// Tip height at (p.x, p.y); p.z and the flag are ignored.
double TComp_srfComp(const DCRV3& p);
void TComp_srfTerm();

// Ball end only: true when the ball, moving straight from one compensated tip position to
// another (tip heights as TComp_srfComp gives them there, or higher), stays at least R - tol
// away from every face, that is cuts no deeper than tol along the surface normal. The ends
// themselves are taken as clear, and so is a move short enough that no point R from both ends
// comes nearer to it than R - tol. Always true for other cutters.
bool TComp_srfSweepClear(const CVec3& tipFrom, const CVec3& tipTo, double tol);

// Building blocks, exposed for tests. P is the query position with P.z = 0; every value is
// f(rho) + P.z - X.z for the contact point X; 50000.0 means no contact.
double TComp_dlintool(const CVec3& A, const CVec3& B, const CVec3& P);
double dsegtool(const CVec3& S, const CVec3& E, int k, const CVec3& P);
void gradient(const CVec3& X, CVec3& out, const CVec3& P);
// Smallest contact value over the triangle ABC (edges, corners and interior).
double TComp_srfFaceValue(const CVec3& A, const CVec3& B, const CVec3& C, const CVec3& P);

// Grid facts for tests and diagnostics.
struct TCOMP_GRID_INFO {
  bool built = false;
  double reach = 0.0;  // R
  double cell = 0.0;   // side of a grid cell
  int nx = 0, ny = 0;
  double xmin = 0.0, ymin = 0.0;
};
TCOMP_GRID_INFO TComp_srfGridInfo();
// Face indices listed in cell (i, j), in list order.
std::vector<int> TComp_srfCellFaces(int i, int j);
