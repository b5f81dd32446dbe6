#include "cam/WorkEstimate.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "geometry/Crv.h"
#include "model/Base.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

}  // namespace

uint64_t mill_EstimateBytes(const BASE& b, const PARM& tool) {
  const double R = std::max(0.0, b.radius) + std::max(0.0, tool.toolRadius);
  const double stepOver = tool.stepOver > 0.0 ? tool.stepOver : 1e-9;
  const double stepAlong = std::max(tool.stepAlong, 1e-9);
  // The spiral covers the disc once; the scallop areas and perimeter passes add less than
  // the disc again.
  const double pathLength = 2.0 * kPi * R * R / stepOver + 4.0 * kPi * R;
  const double samples = pathLength / stepAlong;
  const double thickness = std::max(b.blockThickness, 1.0);
  const double layers = std::clamp(std::ceil(std::max(b.max.z, 0.0) / thickness), 1.0, 1e6);
  // Every layer gets its own copy of the model's meshes, cut to the layer.
  double faces = 0.0;
  if (b.surface) faces += static_cast<double>(b.surface->faces.size());
  for (const CHANNEL& c : b.channel)
    if (c.mesh) faces += static_cast<double>(c.mesh->faces.size());
  constexpr double kBytesPerFace = 256.0;  // the face, its share of vertices and normals
  // Job outputs, the joined path and the main path, then one copy per layer.
  const double bytes = samples * static_cast<double>(sizeof(DCRV3)) * (3.0 + layers) +
                       (layers > 1.0 ? faces * kBytesPerFace * layers : 0.0);
  if (!(bytes < 1.8e19)) return UINT64_MAX;
  return static_cast<uint64_t>(bytes);
}

uint64_t mill_MemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  double budget = pages > 0 && pageSize > 0 ? 0.75 * static_cast<double>(pages) * pageSize : 4e9;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit lim{};
    if (getrlimit(resource, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
      budget = std::min(budget, 0.5 * static_cast<double>(lim.rlim_cur));
  }
  return static_cast<uint64_t>(budget);
}

std::string mill_WorkTooLarge(const BASE& b, const PARM& tool) {
  const uint64_t need = mill_EstimateBytes(b, tool);
  const uint64_t budget = mill_MemoryBudget();
  if (need <= budget) return std::string();
  const double thickness = std::max(b.blockThickness, 1.0);
  const double layers = std::max(1.0, std::ceil(std::max(b.max.z, 0.0) / thickness));
  char text[400];
  std::snprintf(text, sizeof text,
                "the tool path would need about %.0f MB of memory, more than the %.0f MB "
                "available; raise the step over (%.4g mm), the step along (%.4g mm) or the "
                "block thickness (%.4g mm, %.0f layers)",
                MiB(static_cast<double>(need)), MiB(static_cast<double>(budget)), tool.stepOver,
                tool.stepAlong, b.blockThickness, layers);
  return text;
}
