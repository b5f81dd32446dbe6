#pragma once
// Curve points: every contour and tool path is a vector of these, byte-packed so that
// arrays of them have the same image as in the files and buffers that exchange them.
#include <cstdint>
#include <vector>

// Flag bits; readers test single bits, never the whole byte.
constexpr uint8_t CRV_SUBCRV = 1;  // begins a sub-curve reached by a separate move
constexpr uint8_t CRV_MARK = 8;    // a point that thinning keeps

#pragma pack(push, 1)
struct DCRV {
  double x;
  double y;
  uint8_t flag;
};

struct DCRV3 {
  double x;
  double y;
  double z;
  uint8_t flag;
};
#pragma pack(pop)

static_assert(sizeof(DCRV) == 17, "DCRV is 17 bytes");
static_assert(sizeof(DCRV3) == 25, "DCRV3 is 25 bytes");

using Crv2 = std::vector<DCRV>;
using Crv3 = std::vector<DCRV3>;
