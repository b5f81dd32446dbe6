#pragma once
// The top view of a checked program's stock against the part: where it is within the
// tolerance, where stock is left and where the part is cut, in distinct colours with a legend.
#include <cstdint>
#include <string>
#include <vector>

#include "export/Png.h"
#include "verify/Verify.h"

struct DEVIATION_BAND {
  uint32_t colour;  // 0xRRGGBB
  std::string text;
};

// The colour of a deviation (stock less part, mm); NaN: no part there.
uint32_t verify_DeviationColour(double deviation, double tolerance);
// The bands of verify_DeviationColour, gouge first, as the legend names them.
std::vector<DEVIATION_BAND> verify_Legend(double tolerance, bool metric);
// The map, at most `size` pixels square, with the legend beside it.
RGB_IMAGE verify_DeviationMap(const VERIFY_REPORT& report, double tolerance, bool metric,
                              int size = 800);
