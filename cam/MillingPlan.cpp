#include "cam/MillingPlan.h"

#include <algorithm>
#include <cmath>

#include "TriMesh/TriangleMesh.h"
#include "app/core/FrontEnd.h"
#include "cam/BasePaths.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "cam/PathPatterns.h"
#include "cam/RadJobs.h"
#include "model/Base.h"

namespace {

// A new mesh holding a copy of src, or null when there is none.
CTriangleMesh* CopyMesh(const CTriangleMesh* src) {
  if (!src) return nullptr;
  auto* m = new CTriangleMesh();
  m->Merge(src);
  for (int k = 0; k < 4; ++k) m->color[k] = src->color[k];
  m->CDUpdateVertexFaceList();
  m->CalcFaceNormals();
  m->CalcMinMax();
  return m;
}

BASE CopyRecord(const BASE& b) {
  BASE copy = b;
  copy.surface = CopyMesh(b.surface);
  copy.cylinder = CopyMesh(b.cylinder);
  for (int c = 0; c < 10; ++c) copy.channel[c].mesh = CopyMesh(b.channel[c].mesh);
  return copy;
}

struct CalculatingGuard {
  CMillingResults& r;
  const MILL_HOOKS& hooks;
  ~CalculatingGuard() {
    r.calculating = false;
    if (hooks.redraw) hooks.redraw();
  }
};

}  // namespace

bool mill_CompensateWithJobs(BASE& b, const std::string& text, std::vector<DCRV3>& path) {
  return CalculateToolPath(b, text, path);
}

std::vector<std::pair<double, double>> mill_LayerSpans(double zMax, double t) {
  std::vector<std::pair<double, double>> spans;
  if (!(t > 0.0) || !(zMax > 0.0) || !std::isfinite(zMax / t)) return spans;
  // A part that ends a rounding error above a whole number of blocks gets no sliver layer.
  const long n = std::max(1L, static_cast<long>(std::ceil((zMax - 1e-9) / t)));
  const double b0 = zMax - static_cast<double>(n - 1) * t;
  spans.emplace_back(0.0, b0);
  for (long i = 1; i < n; ++i) {
    spans.emplace_back(b0 + static_cast<double>(i - 1) * t, b0 + static_cast<double>(i) * t);
  }
  return spans;
}

bool mill_Calculate(CMillingResults& r, BASE& b, bool scallops, const MILL_HOOKS& hooks) {
  if (r.calculating) return true;
  r.calculating = true;
  CalculatingGuard guard{r, hooks};

  b.scallops = scallops;
  r.ClearResults(false);

  double T = b.blockThickness;
  const double toolRadius = cnc.toolRadius, stepOver = cnc.stepOver, stepDown = cnc.stepDown;
  const double R = b.radius + toolRadius;

  if (b.millPerimeter) {
    path_CircleStepCut(R, stepDown, stepDown, T, 0.1, r.perimeterPath);
    path_CircleStepCut(R, stepDown, 0.0, stepDown, 0.1, r.perimeterLastPath);
  }

  // The first revolution runs one step over inside the outer edge of the tool's reach.
  const bool spiralFits = !path_CircleSpiral(R - stepOver, stepOver, T, 0.05, r.mainPath);
  if (spiralFits && b.scallops) {
    if (!b.customScallops) {
      b.scallopU = 14.0 * toolRadius;
      b.scallopV = 7.0 * toolRadius;
    }
    std::vector<DCRV3> areas;
    bf_FindScallopAreas(b, areas);
    r.mainPath.insert(r.mainPath.end(), areas.begin(), areas.end());
  }
  if (hooks.redraw) hooks.redraw();
  fe_Get().ProcessEvents();

  bool failed = false;
  if (!r.mainPath.empty()) {
    const MillCompensate& compensate =
        hooks.compensate ? hooks.compensate : MillCompensate(mill_CompensateWithJobs);
    failed = compensate(b, "Calculating tool path...", r.mainPath);
    if (failed) r.mainPath.clear();
  }

  const double zMax = b.max.z;
  if (!(zMax - T > 0.0) && b.type != BT_Channel) return failed;

  if (T > cnc.cuttingLength) {
    T = cnc.cuttingLength;
    b.blockThickness = T;
  }
  const auto spans = mill_LayerSpans(zMax, T);
  r.ClearLayerBases();
  for (size_t i = 0; i < spans.size(); ++i) r.layerBases.push_back(CopyRecord(b));
  for (size_t i = 0; i < spans.size(); ++i) {
    r.layerThickness.push_back(spans[i].second - spans[i].first);
    bf_FlatenMeshes(r.layerBases[i], spans[i].first, spans[i].second);
  }

  for (size_t j = 0; j < spans.size(); ++j) {
    const auto [bottom, top] = spans[j];
    std::vector<DCRV3> copy = r.mainPath;
    bf_ClampToMaxZ(top, copy);
    // A plain channel's floor is the table: stay a millimetre above it.
    bf_ClampToMinZ(j == 0 && b.type == BT_Channel ? 1.0 : bottom, copy);
    bf_LinkSubcrv(copy);
    bf_MovePath(CVec3(0.0, 0.0, -bottom), copy);
    r.layerPaths.push_back(std::move(copy));
  }

  if (b.millPerimeter) {
    double below = 0.0;
    for (size_t i = 0; i < spans.size(); ++i) {
      const double thickness = r.layerThickness[i];
      std::vector<DCRV3> pass, last;
      if (b.type != BT_Channel && (i == 0 || b.height + b.apexHeight > below)) {
        path_CircleStepCut(R, stepDown, stepDown, thickness, 0.1, pass);
        path_CircleStepCut(R, stepDown, 0.0, stepDown, 0.1, last);
      } else {
        bf_CalcPerimeter(b, stepDown, thickness, stepDown, toolRadius, pass);
        bf_CalcPerimeter(b, 0.0, stepDown, stepDown, toolRadius, last);
      }
      r.perimeterLayerPaths.push_back(std::move(pass));
      r.perimeterLastLayerPaths.push_back(std::move(last));
      below += thickness;
    }
    if (b.type == BT_Channel) r.perimeterLastPath.clear();
  }
  return failed;
}
