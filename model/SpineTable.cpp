/*
 * Passes the radius, angle, diameters, drop and straight-pipe settings from a base and channel
 * record to ch_SpineTable and returns its result.
 */
#include "model/Base.h"
#include "model/Spine.h"

bool ch_MakeChannelSpineTable(BASE& base, CHANNEL& channel, std::vector<SPINE>& spine) {
  return ch_SpineTable(base.radius, channel.angle, base.outletDiameter, channel.diameter,
                       channel.drop, base.straightPipe, base.inletPct, base.outletPct, spine);
}
