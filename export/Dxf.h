#pragma once
// Minimal ASCII DXF for wire-cutting machines: one POLYLINE per sub-curve, one POINT per
// isolated point, coordinates in the unit the caller already converted to.
#include <string>

#include "geometry/Crv.h"

// Writes the points to fileName (created or replaced). metric selects the units marker
// (4 = millimetres, 1 = inches). The text goes to a temporary file beside the target that
// replaces it only when complete, so a failed write never leaves a partial file.
// Returns true when the file could not be written completely; callers may ignore it.
bool mf_2DXF(const std::string& fileName, const Crv2& points, bool metric);
// Why the last mf_2DXF failed ("cannot write 'NAME': reason").
const std::string& mf_LastError();
