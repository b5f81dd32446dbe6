#pragma once
// G-code writer for a 3-axis machine: absolute coordinates, G0 rapids, modal G1 cuts, a
// coordinate only when it changes, feed falling with depth, framed by the machine header
// and tail. One file at a time; lines end with CR LF.
#include <functional>
#include <string>
#include <vector>

#include "geometry/Crv.h"

class CMillingResults;
struct BASE;

enum PATHTYPE { PT_Perimeter = 0, PT_Spiral = 1, PT_Channel = 2 };

// Opens the file (written under a temporary name and renamed by pp_Term) and writes the
// title, spindle speed, unit line and machine header. true = the file could not be created.
bool pp_Init(const std::string& path, const std::string& title);
// The top of the raw block of the open file (the part's bottom is at 0). Rapids run at the
// safety height above it or above the part, whichever is higher.
void pp_SetStockTop(double z);
// Writes one path between a comment line and a final retract. Returns 0.
int pp_Path(PATHTYPE type, double zBottom, double zTop, const std::vector<DCRV3>& path);
// Writes the machine tail and completes the file. true = it could not be completed (the
// target then stays as it was).
bool pp_Term();
// Why the last pp_Init or pp_Term failed ("cannot write 'NAME': reason").
const std::string& pp_LastError();
// Drops a file begun by pp_Init without touching the target.
void pp_Abandon();
// Writes a header or tail text without its CRs, ending it with a line end.
void pp_WriteText(const std::string& text);
// Writes one motion line (nothing when the position does not change).
void pp_Move(bool rapid, double x, double y, double z);

// Arc fitting: runs of cutting moves within this many mm of an arc in the XY plane are
// written as one G2/G3 with I J. Never more than kMaxArcTolerance: the milling keeps the
// ball that close to the part's own bound on cuts into it.
inline constexpr double kMaxArcTolerance = 0.01;
// Below this the rounding of the written centre alone uses up the tolerance.
inline constexpr double kMinArcTolerance = 0.001;
inline constexpr double kDefaultArcTolerance = 0.005;
// The tolerance the files are written with: the one set for the run, else the setting
// Machine.ArcTolerance; 0 = no arcs.
double pp_ArcTolerance();
// Sets the tolerance for the files written from now on (mm, 0 = no arcs, NaN = the setting).
void pp_SetArcTolerance(double mm);

// The name the files are built from: the chosen file name without its extension.
std::string pp_BaseName(const std::string& chosenFile);
// After the save dialog: stores the extension setting ("NC") and the folder of the chosen
// file, and returns the base name.
std::string pp_StoreChoice(const std::string& chosenFile);
// The G-code files the results would be written to, for the base name.
std::vector<std::string> pp_OutputFiles(const CMillingResults& results,
                                        const std::string& baseName);

struct PP_OUTCOME {
  std::vector<std::string> written;  // files completed, in order
  int failed = 0;                    // files that could not be created or completed
  bool cancelled = false;            // the overwrite question was declined
  bool refused = false;              // the check refused a file (error says why)
  std::string error;                 // "cannot write 'NAME': reason" of the failure
  std::vector<std::string> texts;    // the programs of `written`, as written
};

// One G-code file of the results as text, with the top of its raw block (the part's bottom
// at 0).
struct PP_PROGRAM {
  std::string file;
  std::string text;
  double stockTop = 0.0;
  std::string failure;  // a value that could not be written; empty when the text is whole
};

// Looks at a complete program before it is written; a non-empty answer says why it must not
// be written.
using PP_CHECK = std::function<std::string(const PP_PROGRAM& program)>;

// The files the post-process command writes, as texts in memory.
std::vector<PP_PROGRAM> pp_Programs(const CMillingResults& results, const BASE& b,
                                    const std::string& baseName);

// The post-process command after the file dialog: writes the results of `b` as one file
// (single block) or one file per layer; the files are put in place all together or not at
// all. Asks before replacing the single file unless `overwrite` is set; layer files are
// replaced without a question. A `check` that refuses a program stops the command before
// anything is written. The files in `stale` (an earlier run's layers beyond the new set) are
// removed in the same commit. Does nothing when there is no path or a calculation is running.
// `beforeCommit`, when given, is asked once every file is written and checked, right before
// they are put in place: false leaves everything as it was (`cancelled`).
PP_OUTCOME pp_PostProcess(const CMillingResults& results, const BASE& b,
                          const std::string& baseName, bool overwrite = false,
                          const PP_CHECK& check = {}, const std::vector<std::string>& stale = {},
                          const std::function<bool()>& beforeCommit = {});
