#pragma once
#include <cstdint>

// A triangle: corner vertex indices counter-clockwise seen from the side its normal points to.
struct CFace3 {
  int v[3];
  int flags;  // bit 0: selected

  CFace3() : v{0, 0, 0}, flags(0) {}
  CFace3(int a, int b, int c, int flags_ = 0) : v{a, b, c}, flags(flags_) {}

  bool HasVertex(int i) const { return v[0] == i || v[1] == i || v[2] == i; }
};

static_assert(sizeof(CFace3) == 16, "CFace3 is four ints");
