#pragma once
// The colour theme's ten channel slots. Slot i colours channel entry i of the prebench.
// The slot layout is the one stored in the view file and in themes, so the view record can
// embed these slots and point the theme at them.
#include <cstdint>

struct VIEW;

inline constexpr int THEME_CHANNEL_SLOTS = 10;

#pragma pack(push, 1)
struct CHANNEL_COLOR {
  double r, g, b, a;     // 0..1
  uint8_t reserved[48];  // carried along in view files and themes
};
#pragma pack(pop)
static_assert(sizeof(CHANNEL_COLOR) == 80, "channel colour slot is a file image");

// Built-in colour of slot i: (1 - i/10, 0.5, 0.25, 1).
CHANNEL_COLOR theme_DefaultChannelColor(int i);
// Writes the built-in colours (the four doubles only) into slots[0..9].
void theme_DefaultChannelColors(CHANNEL_COLOR* slots);

// The active theme's ten slots: those of the view record `View` unless pointed elsewhere.
CHANNEL_COLOR* theme_ChannelColors();
// Points the active slots at slots (ten of them); nullptr returns to the view record's slots.
void theme_SetChannelColorSlots(CHANNEL_COLOR* slots);

// The colour themes shipped with the program: theme 0 is the view record's default colours,
// then a neutral light one and a dark one. A theme sets the scene colours of the record
// (background, block, cutting and rapid moves, apex marker, grid); the channel slots keep the
// default colours in every theme.
int theme_ShippedCount();
// The name shown for theme `index` ("" for an unknown index).
const char* theme_ShippedName(int index);
// Sets the record's colours to theme `index`; 0 or an unknown index gives the defaults.
void theme_Apply(VIEW& view, int index);

// A background drawn as a vertical gradient behind the scene instead of the plain clear
// colour. The record's background colour lies halfway between top and bottom, so its swatch
// shows the colour of the middle of the view.
struct BACKGROUND_GRADIENT {
  double top[3];
  double bottom[3];
};
// True, with the gradient, when the record's background is that of a shipped theme with a
// gradient (the neutral light one). Any other background, the defaults and every colour the
// user picks among them, is drawn plain.
bool theme_BackgroundGradient(const VIEW& view, BACKGROUND_GRADIENT& gradient);
