#pragma once
// "Calculate Milling": turns the prebench and the milling parameters (cnc) into the spiral,
// scallop areas, perimeter passes and, for a part taller than one block or a plain channel,
// the block layers.
#include <functional>
#include <string>
#include <vector>

#include "geometry/Crv.h"

class CMillingResults;
struct BASE;

// Compensates `path` against the record's surface in place; true = failed or aborted (the
// path is then empty).
using MillCompensate =
    std::function<bool(BASE& b, const std::string& text, std::vector<DCRV3>& path)>;

// G-code writes millimetres with two decimals (inches with four): a written point may stand
// up to 0.005 mm off on each axis, 0.005 * sqrt(3) in all. The milling compensates with that
// much extra stock, so what is written still keeps the ball off the part.
constexpr double kMillRoundingAllowance = 0.0087;

// The compensation job driver (worker threads, progress bars, ESC).
bool mill_CompensateWithJobs(BASE& b, const std::string& text, std::vector<DCRV3>& path);

struct MILL_HOOKS {
  // Redraws the view and lets pending window messages run (after the patterns are laid out
  // and at the end).
  std::function<void()> redraw;
  // Replaces the job driver (tests).
  MillCompensate compensate;
};

// The calculation of "Calculate Milling". `scallops` is the state of "Remove Scallops".
// Does nothing and returns true while another calculation runs; otherwise returns true when
// the compensation failed or was aborted (the plan is still completed with an empty spiral).
bool mill_Calculate(CMillingResults& results, BASE& b, bool scallops, const MILL_HOOKS& hooks = {});

// Layer table of a part of height zMax cut from blocks of thickness t: [bottom, top] of each
// layer, lowest first; the lowest layer is the thin one.
std::vector<std::pair<double, double>> mill_LayerSpans(double zMax, double t);
