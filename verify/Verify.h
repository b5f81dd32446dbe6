#pragma once
// The program check: mills a G-code program with the ball end and its shank into a model of
// the raw block, in program order, and measures what the machine would do: rapids that touch
// material, the deepest cut and plunge into the stock, how deep any cutting move goes into
// the part (along the normal) and how much stock stays on it.
#include <limits>
#include <string>
#include <vector>

#include "post/GcodeReader.h"
#include "post/PostProcessor.h"
#include "verify/PartDistance.h"

struct BASE;
class CMillingResults;

struct VERIFY_SETUP {
  double toolRadius = 12.7;     // ball radius (the shank above it has the same radius)
  double blockTop = 0.0;        // top of the raw block; its underside lies at z = 0
  double blockHalfWidth = 0.0;  // the block spans [-w, w] in X and Y
  double resolution = 2.0;      // stock grid step, mm
  double tolerance = 0.01;      // how deep a cutting move may go into the part, mm
  double reach = 1.0;           // cutting moves further from the part than this are not measured
  int jobs = 1;
};

struct VERIFY_HIT {
  int line = 0;        // line of the program (0: none)
  double depth = 0.0;  // mm; +infinity: the height was not known
};

struct VERIFY_REPORT {
  size_t rapids = 0, feeds = 0;
  // Rapids that touch material, in program order, with how deep the tool went in.
  std::vector<VERIFY_HIT> rapidHits;
  VERIFY_HIT deepestCut;     // cutting moves: deepest engagement into the stock
  VERIFY_HIT deepestPlunge;  // straight-down cutting moves: deepest plunge into the stock
  // Cutting moves into the part, along its normal (negative: clear of it by that much).
  VERIFY_HIT gouge{0, -std::numeric_limits<double>::infinity()};
  double gouge99 = std::numeric_limits<double>::quiet_NaN();
  size_t gougeMoves = 0;  // cutting moves that come within the reach of the part
  // Stock left on the part's top, measured vertically over the grid.
  double leftoverMax = std::numeric_limits<double>::quiet_NaN();
  double leftover99 = std::numeric_limits<double>::quiet_NaN();
  // The milled stock less the part per grid cell, rows in ascending y from (x0, y0); NaN
  // where the part has no top (outside it).
  int nx = 0, ny = 0;
  double x0 = 0.0, y0 = 0.0, step = 1.0;
  std::vector<float> deviation;

  bool Safe(double tolerance) const { return rapidHits.empty() && !(gouge.depth > tolerance); }
};

// Checks one program against the part's triangles, in the coordinates of the program.
VERIFY_REPORT verify_Program(const GC_PROGRAM& program, const std::vector<VERIFY_TRI>& part,
                             const VERIFY_SETUP& setup);

// Only the rapids: the first rapid that touches material, or a hit with line 0. Cheap when
// every rapid stays above the block: the stock is milled only when one goes below its top.
VERIFY_HIT verify_FirstRapidHit(const GC_PROGRAM& program, const VERIFY_SETUP& setup);

// The triangles of the part a record's meshes make: the top surface, the side wall with the
// bottom, and the channels.
std::vector<VERIFY_TRI> verify_PartTriangles(const BASE& b);

// The part a block layer holds, moved down by lo: what lies below lo belongs to the blocks
// underneath, and where the part rises above hi the block keeps a flat top at hi.
std::vector<VERIFY_TRI> verify_SlabTriangles(const std::vector<VERIFY_TRI>& tris, double lo,
                                             double hi);

// One file Post Process would write, read back, with the part its block holds.
struct VERIFY_FILE {
  std::string file;
  GC_PROGRAM program;
  std::vector<VERIFY_TRI> part;
  double blockTop = 0.0;
};
// The files of the results as Post Process would write them. false = one cannot be written
// or read back; `error` says which and why.
bool verify_MilledFiles(const CMillingResults& results, const BASE& b, const std::string& baseName,
                        std::vector<VERIFY_FILE>& out, std::string& error);

// The set-up for a file of the record's milling with the current tool (cnc): its ball, a
// square block around the part and the block's top.
VERIFY_SETUP verify_Setup(const BASE& b, double blockTop);
// Post Process's check of a program before it is written: refuses one whose rapids touch
// the raw block, naming the line.
PP_CHECK verify_PostCheck(const BASE& b);

// The report as lines of text for a person ("rapids through material: none", ...).
std::vector<std::string> verify_Describe(const VERIFY_REPORT& report, double tolerance,
                                         bool metric);
