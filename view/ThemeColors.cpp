#include "view/ThemeColors.h"

#include "view/View.h"

namespace {

// The view record carries the slots, so a loaded view file or theme recolours the channels.
CHANNEL_COLOR* OwnSlots() { return View.channelColor; }

CHANNEL_COLOR* g_active = nullptr;

}  // namespace

CHANNEL_COLOR theme_DefaultChannelColor(int i) {
  CHANNEL_COLOR c{};
  c.r = 1.0 - i / 10.0;
  c.g = 0.5;
  c.b = 0.25;
  c.a = 1.0;
  return c;
}

void theme_DefaultChannelColors(CHANNEL_COLOR* slots) {
  for (int i = 0; i < THEME_CHANNEL_SLOTS; ++i) {
    const CHANNEL_COLOR d = theme_DefaultChannelColor(i);
    slots[i].r = d.r;
    slots[i].g = d.g;
    slots[i].b = d.b;
    slots[i].a = d.a;
  }
}

CHANNEL_COLOR* theme_ChannelColors() { return g_active ? g_active : OwnSlots(); }

void theme_SetChannelColorSlots(CHANNEL_COLOR* slots) { g_active = slots; }
