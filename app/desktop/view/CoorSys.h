#pragma once
// The axis glyph of the view: a ball, three arrows and their letters, and a plane marker,
// built into display lists for one paint so it keeps its screen size at any zoom.
#include "geometry/Vec.h"

struct GLUquadric;

class CCoorSys {
 public:
  CCoorSys() = default;
  ~CCoorSys() { Free(); }
  CCoorSys(const CCoorSys&) = delete;
  CCoorSys& operator=(const CCoorSys&) = delete;

  // Builds the lists for the current length (releasing any old ones first).
  void Make();
  // Draws the glyph at origin.
  void Draw();
  // Releases lists and quadrics; nothing when none exist.
  void Free();
  // The prism over the quadrilateral a-b-c-d from Z = -t to Z = +t.
  static void ExtrudeBox(CVec2& a, CVec2& b, CVec2& c, CVec2& d, double& t);

  unsigned sphereList = 0;
  int sphereListCount = 0;
  unsigned labelList = 0;
  int labelListCount = 0;
  GLUquadric* quadric = nullptr;
  GLUquadric* labelQuadric = nullptr;
  double length = 50.0;
  CVec3 origin;
};
