#pragma once
// Reads a G-code program back into the moves a 3-axis machine makes: what this program
// writes, and what a shop typically changes by hand (header words, comments, units, arcs).
// Anything whose motion cannot be followed is refused with the line it stands on.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Vec.h"

struct GC_MOVE {
  enum Kind : uint8_t { Rapid, Feed, ArcCW, ArcCCW };
  Kind kind = Rapid;
  // Tool tip positions in mm. A coordinate that is not known yet (nothing set it, or a move
  // in machine coordinates made it unknown) is NaN; a z of +infinity means the tool stands
  // at the top of the machine's travel.
  CVec3 from, to;
  CVec3 centre;       // arcs: the centre in XY (its z is from.z)
  int line = 0;       // 1-based line of the file
  double feed = 0.0;  // mm/min
};

struct GC_PROGRAM {
  std::vector<GC_MOVE> moves;
  // The block thickness of the title this program writes ("(BLOCK THICKNESS: 120 mm)"), in
  // mm; NaN when the file has none.
  double blockThickness;
  int lines = 0;
};

// Parses a program. false = it cannot be followed; `error` then says why, naming the line
// ("line 12: ...").
bool gc_ReadProgram(const std::string& text, GC_PROGRAM& program, std::string& error);

// Points along an arc move whose chords stay within `tolerance` of the arc, ending with the
// move's end (the start is not included). Z changes evenly along a helical arc.
void gc_ArcPoints(const GC_MOVE& arc, double tolerance, std::vector<CVec3>& points);
