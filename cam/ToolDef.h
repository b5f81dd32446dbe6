#pragma once
// Cutter profiles: the radius of a solid of revolution as a function of the height above its
// tip, as a polyline from the tip (0, 0) outward. Every builder overwrites the one profile
// store, so a returned TOOLDEF is valid only until the next builder call or tdef_Term.
#include <cstdint>

struct TOOLDEF {
  double* radius = nullptr;  // count radii, mm
  double* height = nullptr;  // count heights above the tip, mm
  int32_t count = 0;         // 0: no valid profile
};

// Room for the largest profile a builder accepts (1000 arc chords plus tip and rim).
constexpr int TDEF_MAX_POINTS = 1002;

void tdef_Init();
void tdef_Term();

TOOLDEF tdef_FlatEnd(double r, double ml);
TOOLDEF tdef_BullNose(double r, double rc, double ml, double tol);
TOOLDEF tdef_BallEnd(double r, double ml, double tol);
TOOLDEF tdef_ConicFlatEnd(double r, double R, double H, double ml);
TOOLDEF tdef_ConicBallEnd(double r, double R, double H, double ml, double tol);
