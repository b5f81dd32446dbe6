#include "cam/MillingPlan.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/BasePaths.h"
#include "cam/Cnc.h"
#include "cam/LinkCheck.h"
#include "cam/MillingResults.h"
#include "cam/PathPatterns.h"
#include "cam/RadJobs.h"
#include "core/FrontEnd.h"
#include "core/Jobs.h"
#include "model/Base.h"

namespace {

// The meshes of a record: the surface, the cylinder and the channels'.
constexpr size_t kMeshSlots = 2 + BASE_CHANNELS;
CTriangleMesh* MeshAt(const BASE& b, size_t slot) {
  return slot == 0 ? b.surface : slot == 1 ? b.cylinder : b.channel[slot - 2].mesh;
}
void SetMeshAt(BASE& b, size_t slot, CTriangleMesh* m) {
  if (slot == 0)
    b.surface = m;
  else if (slot == 1)
    b.cylinder = m;
  else
    b.channel[slot - 2].mesh = m;
}

// Runs work(0) .. work(tasks - 1) on the compensation's threads.
template <class F>
void RunTasks(size_t tasks, const F& work) {
  jobs_RunTasks(Rad_JobCount(), tasks, work);
}

// A new mesh holding a copy of src, or null when there is none; the cylinder and the channels
// cut to the layer [lo, hi] as well. Reads only src. The cut ends with new bounds, so only
// the surface, cut later, needs them now.
CTriangleMesh* CopyLayerMesh(const BASE& b, size_t slot, double lo, double hi) {
  const CTriangleMesh* src = MeshAt(b, slot);
  if (!src) return nullptr;
  auto m = std::make_unique<CTriangleMesh>();
  m->Merge(src);
  for (int k = 0; k < 4; ++k) m->color[k] = src->color[k];
  m->CDUpdateVertexFaceList();
  if (slot == 0)
    m->CalcBounds();
  else
    bf_FlattenLayerMesh(b, *m, false, lo, hi);
  return m.release();
}

// A copy of the record for each layer span, with copies of its meshes cut to the span. The
// meshes are copied, and the cylinder and the channels cut, on the compensation's threads:
// every copy only reads its source. The surface is cut on this thread, as the cut of a cone
// triangulates anew and shows its progress.
std::vector<BASE> LayerRecords(const BASE& b, const std::vector<std::pair<double, double>>& spans) {
  const size_t n = spans.size();
  std::vector<BASE> out(n, b);
  for (BASE& copy : out)
    for (size_t s = 0; s < kMeshSlots; ++s) SetMeshAt(copy, s, nullptr);
  try {
    RunTasks(n * kMeshSlots, [&](size_t t) {
      const auto [lo, hi] = spans[t / kMeshSlots];
      SetMeshAt(out[t / kMeshSlots], t % kMeshSlots, CopyLayerMesh(b, t % kMeshSlots, lo, hi));
    });
  } catch (...) {
    for (BASE& copy : out) bf_ReleaseMeshes(copy);
    throw;
  }
  for (size_t i = 0; i < n; ++i) {
    if (out[i].surface)
      bf_FlattenLayerMesh(b, *out[i].surface, true, spans[i].first, spans[i].second);
    bf_LayerBox(out[i]);
  }
  return out;
}

// The perimeter patterns put their points on the circle where the ball just touches the
// wall, so every chord between them would cut into the wall by up to the chord tolerance.
// Pushing the points out by the widest chord's sagitta keeps every chord outside the circle.
void ClearWall(std::vector<DCRV3>& path) {
  double widest = 0.0;
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i].flag & CRV_SUBCRV) continue;  // a separate move, not a cut along the wall
    const double a = std::atan2(path[i - 1].x * path[i].y - path[i - 1].y * path[i].x,
                                path[i - 1].x * path[i].x + path[i - 1].y * path[i].y);
    widest = std::max(widest, std::fabs(a));
  }
  if (!(widest > 0.0) || !(widest < 3.0)) return;
  const double scale = 1.0 / std::cos(0.5 * widest);
  for (DCRV3& p : path) {
    p.x *= scale;
    p.y *= scale;
  }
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
    ClearWall(r.perimeterPath);
    ClearWall(r.perimeterLastPath);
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
    Rad_SetAllowance(kMillRoundingAllowance);
    failed = compensate(b, "Calculating tool path...", r.mainPath);
    Rad_SetAllowance(0.0);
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
  r.layerBases = LayerRecords(b, spans);
  for (const auto& [lo, hi] : spans) r.layerThickness.push_back(hi - lo);

  // Every layer's links are checked against the same part.
  std::vector<CVec3> part;
  if (cnc.toolType == 'R' && !spans.empty()) {
    CVec3 lo, hi;
    bf_PartFaces(b, part, lo, hi);
  }
  // Each layer's share of the spiral, made by the jobs: every copy only reads the spiral.
  std::vector<std::vector<DCRV3>> copies(spans.size());
  RunTasks(spans.size(), [&](size_t j) {
    std::vector<DCRV3>& copy = copies[j];
    copy = r.mainPath;
    bf_ClampToMaxZ(spans[j].second, copy);
    // A plain channel's floor is the table: stay a millimetre above it.
    bf_ClampToMinZ(j == 0 && b.type == BT_Channel ? 1.0 : spans[j].first, copy);
  });
  const double linkLimit = 2.0 * cnc.stepOver;
  for (size_t j = 0; j < spans.size(); ++j) {
    const auto [bottom, top] = spans[j];
    std::vector<DCRV3> copy = std::move(copies[j]);
    {
      const LinkCheck check(part, bottom, top, copy, linkLimit);
      bf_LinkSubcrv(copy, linkLimit,
                    [&check](const DCRV3& from, const DCRV3& to) { return check.Cuts(from, to); });
    }
    bf_MovePath(CVec3(0.0, 0.0, -bottom), copy);
    r.layerPaths.push_back(std::move(copy));
  }

  if (b.millPerimeter) {
    double below = 0.0;
    for (size_t i = 0; i < spans.size(); ++i) {
      const double thickness = r.layerThickness[i];
      std::vector<DCRV3> pass, last;
      if (b.type != BT_Channel && (i == 0 || b.height + b_ApexHeight(b) > below)) {
        path_CircleStepCut(R, stepDown, stepDown, thickness, 0.1, pass);
        path_CircleStepCut(R, stepDown, 0.0, stepDown, 0.1, last);
      } else {
        bf_CalcPerimeter(b, stepDown, thickness, stepDown, toolRadius, pass);
        bf_CalcPerimeter(b, 0.0, stepDown, stepDown, toolRadius, last);
      }
      ClearWall(pass);
      ClearWall(last);
      r.perimeterLayerPaths.push_back(std::move(pass));
      r.perimeterLastLayerPaths.push_back(std::move(last));
      below += thickness;
    }
    if (b.type == BT_Channel) r.perimeterLastPath.clear();
  }
  return failed;
}
