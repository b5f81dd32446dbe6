#pragma once
// The simulated stock coloured by how far it stands from the part: the stock's faces sorted
// into one mesh per deviation band (the legend's colours), for a view that draws meshes in
// their own colour.
#include <memory>
#include <string>
#include <vector>

#include "simulation/SimuRun.h"
#include "verify/PartDistance.h"

class CTriangleMesh;

struct STOCK_DEVIATION {
  // One mesh per band that occurs, in the band's colour, then the rest of the simulation
  // mesh (its canister) as it was.
  std::vector<std::unique_ptr<CTriangleMesh>> meshes;
  double deepestCut = 0.0;  // how far the stock lies below the part's top at the worst (mm)
  double largestLeft = 0.0, left99 = 0.0;  // stock left on the part's top (mm)
  size_t measured = 0;                     // stock faces over the part
};

STOCK_DEVIATION verify_StockDeviation(const CTriangleMesh& simulated,
                                      const SIMU_PLACEMENT& placement,
                                      const std::vector<VERIFY_TRI>& part, double tolerance);

// "Deviation from the part: ..." for the status bar.
std::string verify_DescribeStock(const STOCK_DEVIATION& d, double tolerance, bool metric);
