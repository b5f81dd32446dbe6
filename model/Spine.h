#pragma once
// Channel centre lines (spines) and cross-section profiles of the inlet channels.
#include <vector>

#include "geometry/Vec.h"

struct BASE;
struct CHANNEL;

// One sample of a channel centre line.
struct SPINE {
  double x;
  double y;
  double z;    // pipe axis height at this sample
  double len;  // running length in the XY plane, 0 at the first sample
};

// Number of points of every cross-section profile.
constexpr int CH_PROFILE_POINTS = 53;

// Fills the spine of one inlet channel, inlet first. True when the total length is 0.
bool ch_MakeChannelSpineTable(BASE& base, CHANNEL& channel, std::vector<SPINE>& spine);

// The same from plain values (radius R, inlet angle in degrees, outlet diameter D, channel
// diameter d, drop h and the straight-pipe settings); the record version forwards to it.
bool ch_SpineTable(double R, double angleDeg, double D, double d, double h, bool straightPipe,
                   double inletPct, double outletPct, std::vector<SPINE>& spine);

// Profile of a channel of pipe radius r lowered by b; true (profile untouched) when the draft
// angle does not lie below 90 degrees.
bool ch_MakeCrossSection(double r, double b, double draftAngle, double depth,
                         std::vector<CVec2>& profile);

// The arc directions of a profile for one draft angle: sweeping many sections of the same
// draft angle takes its sines and cosines once.
struct CH_SECTION_ARC {
  double sinT, cosT, tanT;
  double c[49], s[49];
};
// True (arc untouched) for a draft angle that does not lie below 90 degrees.
bool ch_SectionArc(double draftAngle, CH_SECTION_ARC& arc);
// The profile of ch_MakeCrossSection from a prepared arc.
void ch_MakeCrossSection(const CH_SECTION_ARC& arc, double r, double b, double depth,
                         std::vector<CVec2>& profile);

double ch_BlendRadius(double a, double b, double t, double total);
