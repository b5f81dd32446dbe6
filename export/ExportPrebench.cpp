/*
 * Writes the model's surface, side wall and channel meshes into one binary STL through the
 * StlBinary_ session. The total facet count is checked first against the format's 32-bit field.
 */
#include "export/ExportPrebench.h"

#include <string>

#include "TriMesh/TriangleMesh.h"
#include "export/Stl.h"
#include "model/Base.h"

uint64_t ExportPrebench_FacetCount(const BASE& base) {
  uint64_t n = 0;
  if (base.surface) n += base.surface->faces.size();
  if (base.cylinder) n += base.cylinder->faces.size();
  for (const CHANNEL& c : base.channel)
    if (c.mesh) n += c.mesh->faces.size();
  return n;
}

bool ExportPrebench(const BASE& base, const std::string& fileName) {
  // No file is opened for a model without a top surface.
  if (base.surface == nullptr) return true;
  // The count field has 32 bits; a larger model cannot be written as one file.
  if (ExportPrebench_FacetCount(base) > 0xFFFFFFFFull) return true;
  if (StlBinary_Init(fileName)) return true;
  bool failed = StlBinary_Add(base.surface, "top surface");
  if (base.cylinder) failed |= StlBinary_Add(base.cylinder, "side wall");
  for (int i = 0; i < BASE_CHANNELS; ++i)
    if (base.channel[i].mesh)
      failed |= StlBinary_Add(base.channel[i].mesh, "channel " + std::to_string(i + 1));
  // Abandon drops the temporary file, so an existing target stays unchanged; Term is skipped.
  if (failed) {
    StlBinary_Abandon();
    return true;
  }
  return StlBinary_Term();
}
