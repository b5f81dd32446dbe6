#pragma once
// Plan and section contours of the prebench for a hot-wire foam cutter.
#include <vector>

#include "geometry/Crv.h"

struct BASE;

// channel = -1: the side profile of the prebench block; channel = slot i: the two section
// profiles of that channel, stacked. out is replaced. True (out empty) when the channel's
// cross-section cannot be made (draft angle of 90 degrees or more).
bool ch_Wire(const BASE& base, int channel, Crv2& out);

// Slot of the channel the prebench profile is cut through: the highest slot whose angle is
// exactly 180 degrees and whose surface exists; -1 when there is none.
int ch_WireChannel(const BASE& base);

// Reorders the points into nearest-neighbour chains: a jump of more than 50 mm starts a new
// sub-curve (flag CRV_SUBCRV | CRV_MARK); every other point carries CRV_MARK.
void bf_LinkPoints(std::vector<DCRV3>& path);

// Divides x and y by 25.4 when the output is in inches.
void ch_WireToUnits(Crv2& points, bool metric);

struct Cnc;
// The plan contour of the channels at `offset` from their walls: a ball of that radius is
// run over the model on a spiral (parms borrowed with the offset as tool radius and no
// material left, restored on every way out), the crossings of z = 1 are linked into one
// closed curve with bridges along the rim and thinned. True when failed (the message is
// shown; contour keeps its content).
bool ch_ChannelContour(BASE& base, Cnc& parms, double offset, std::vector<DCRV3>& contour);
