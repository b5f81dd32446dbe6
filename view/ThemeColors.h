#pragma once
// The colour theme's ten channel slots. Slot i colours channel entry i of the prebench.
// The slot layout is the one stored in the view file and in themes, so the view record can
// embed these slots and point the theme at them.
#include <cstdint>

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
