#pragma once
// Export Prebench: the model's surfaces in one binary STL file, in the order surface,
// cylinder, channel entries 0..9 (absent meshes skipped). Shared by the desktop command and
// the command line.
#include <cstdint>
#include <string>

struct BASE;

// Facets the export of this record writes.
uint64_t ExportPrebench_FacetCount(const BASE& base);

// True when failed: no surface mesh, or the file could not be written completely (an
// existing file of that name is then left as it was).
bool ExportPrebench(const BASE& base, const std::string& fileName);
