#include "view/ThemeColors.h"

#include <cstring>
#include <iterator>

#include "view/View.h"

namespace {

// The shipped themes besides the record's defaults: background, block (with its alpha),
// cutting moves, rapid moves, the apex marker and the grid (with its alpha), and whether the
// background is a gradient (top, bottom).
struct SHIPPED_THEME {
  const char* name;
  double background[4], block[4], feed[3], rapid[3], marker[3], grid[4];
  bool gradient;
  double top[3], bottom[3];
};
// The light theme's background colour is no colour of the colour dialog (whose components are
// whole 255ths), so a picked background never turns into the gradient.
const SHIPPED_THEME kShippedThemes[] = {
    {"Neutral light",
     {0.86, 0.88, 0.91, 1.0},
     {0.55, 0.65, 0.80, 0.25},
     {0.10, 0.20, 0.55},
     {0.85, 0.25, 0.15},
     {0.30, 0.30, 0.35},
     {0.30, 0.35, 0.45, 0.25},
     true,
     {0.97, 0.975, 0.98},
     {0.75, 0.785, 0.84}},
    {"Dark",
     {0.13, 0.14, 0.16, 1.0},
     {0.35, 0.55, 0.75, 0.25},
     {0.95, 0.85, 0.30},
     {1.00, 0.40, 0.35},
     {0.90, 0.90, 0.90},
     {0.80, 0.85, 0.90, 0.15},
     false,
     {},
     {}},
};
constexpr int kShipped = static_cast<int>(std::size(kShippedThemes));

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

int theme_ShippedCount() { return 1 + kShipped; }

const char* theme_ShippedName(int index) {
  if (index == 0) return "Classic (default)";
  if (index < 0 || index > kShipped) return "";
  return kShippedThemes[index - 1].name;
}

void theme_Apply(VIEW& view, int index) {
  View_DefaultColors(view);
  if (index <= 0 || index > kShipped) return;
  const SHIPPED_THEME& t = kShippedThemes[index - 1];
  std::memcpy(view.backgroundColor, t.background, sizeof t.background);
  std::memcpy(view.blockColor, t.block, sizeof t.block);
  std::memcpy(view.feedColor, t.feed, sizeof t.feed);
  std::memcpy(view.rapidColor, t.rapid, sizeof t.rapid);
  std::memcpy(view.markerColor, t.marker, sizeof t.marker);
  std::memcpy(view.gridColor, t.grid, sizeof t.grid);
}

bool theme_BackgroundGradient(const VIEW& view, BACKGROUND_GRADIENT& gradient) {
  // The packed record's doubles lie at odd offsets: compare them as copies.
  double background[3];
  std::memcpy(background, view.backgroundColor, sizeof background);
  for (const SHIPPED_THEME& t : kShippedThemes) {
    if (!t.gradient || background[0] != t.background[0] || background[1] != t.background[1] ||
        background[2] != t.background[2])
      continue;
    std::memcpy(gradient.top, t.top, sizeof t.top);
    std::memcpy(gradient.bottom, t.bottom, sizeof t.bottom);
    return true;
  }
  return false;
}
