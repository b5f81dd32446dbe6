#pragma once
// The view state: camera, window placement, display switches, colours and navigation state
// of the 3D view. The record is also the view file (.INF) and the colour theme file (.THEME):
// packed, little-endian, 3268 bytes, written and read as it is in memory.
//
// Flags are single bytes (0 or 1 when written by this program); they are uint8_t rather than
// bool so that any byte value a file brings is still a valid object.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "view/ThemeColors.h"

static_assert(std::endian::native == std::endian::little, "the view file is little-endian");

inline constexpr const char* VIEW_FILE_ID = "INFO";
// The identification line of the view file: compared as a whole (ignoring case) on load.
inline constexpr const char* VIEW_FILE_VERSION = "\nVORN Base View INFO-file Version 10.0\n";
inline constexpr int32_t VIEW_GL_FLAT = 0x1D00;
inline constexpr int32_t VIEW_RENDER_SURFACES = 4;  // GL_TRIANGLES

#pragma pack(push, 1)
struct VIEW {
  char fileId[5];           // 0
  char fileVersion[80];     // 5
  int32_t reserved85;       // 85: 2
  char glVersion[80];       // 89
  char gluVersion[80];      // 169
  int32_t pixelFormat;      // 249
  uint8_t paintEnabled;     // 253
  uint8_t windowState;      // 254: 0 normal, 1 minimised, 2 maximised
  int32_t windowWidth;      // 255
  int32_t windowHeight;     // 259
  int32_t windowLeft;       // 263
  int32_t windowTop;        // 267
  int32_t renderMode;       // 271: 4 surfaces drawn, 0 not
  uint8_t showPathPoints;   // 275
  uint8_t rotating;         // 276
  uint8_t panning;          // 277
  uint8_t zooming;          // 278
  uint8_t wheelZooming;     // 279
  uint8_t windowing;        // 280
  uint8_t reserved281[2];   // 281: 0, 0
  uint8_t showGrid;         // 283
  double gridMajor;         // 284
  double gridMinor;         // 292
  float reserved300;        // 300: 100
  uint8_t redrawPending;    // 304
  uint8_t reserved305;      // 305: 1
  uint8_t reserved306;      // 306
  uint8_t perspective;      // 307
  uint8_t reserved308;      // 308: set to 1 at start
  uint8_t painting;         // 309
  uint8_t reserved310;      // 310: 1, cleared by the main window at start
  int32_t lastAxis;         // 311
  double mouseNow[3];       // 315
  double mouseLast[3];      // 339
  double viewDir[3];        // 363
  uint8_t reserved387[72];  // 387
  int32_t lastMouseX;       // 459
  int32_t lastMouseY;       // 463
  int32_t winBox[4];        // 467: x1, y1, x2, y2
  uint8_t reserved483[7];   // 483: 1, 1, 0, 1, 1, 0, -; byte 484 set to 1 at start
  // Colour table A (48 doubles from 490).
  double backgroundColor[4];  // 490
  double reservedA522[3];     // 522
  double markerColor[3];      // 546
  double pointColor[3];       // 570
  double reservedA594[3];     // 594
  double selectColor[3];      // 618
  double reservedA642[25];    // 642
  double gridColor[4];        // 842
  uint8_t reserved874;        // 874: 1
  double eye[3];              // 875
  double center[3];           // 899
  double up[3];               // 923
  double fovy;                // 947, degrees
  double zNear;               // 955
  double zFar;                // 963
  int32_t viewport[4];        // 971
  double modelview[16];       // 987, column-major
  double projection[16];      // 1115
  uint8_t reserved1243[13];   // 1243: byte 1252 set to 1 at start; 1254, 1255 default 1
  uint8_t shortcutB;          // 1256
  int32_t wheelDirection;     // 1257: +1 or -1
  int32_t shadeModel;         // 1261
  uint8_t reserved1265[3];    // 1265: 1, 0, 0
  uint8_t reserved1268;       // 1268: 0
  uint8_t reserved1269;       // 1269: 1
  // Colour table B (10 doubles from 1270).
  double reservedB1270[4];                          // 1270
  double rapidColor[3];                             // 1302
  double feedColor[3];                              // 1326
  uint8_t reserved1350[2];                          // 1350: 0, 1; byte 1350 set to 0 at start
  double blockColor[4];                             // 1352
  uint8_t reserved1384;                             // 1384: 1
  uint8_t reserved1385;                             // 1385: set to 0 at start
  double reservedColor[4];                          // 1386
  uint8_t reserved1418[3];                          // 1418: 1, 1, 0; byte 1418 set to 1 at start
  double zoomStep;                                  // 1421
  CHANNEL_COLOR channelColor[THEME_CHANNEL_SLOTS];  // 1429
  uint8_t reserved2229[1039];                       // 2229
};
#pragma pack(pop)

static_assert(sizeof(VIEW) == 3268, "VIEW is a file image");
static_assert(offsetof(VIEW, renderMode) == 271);
static_assert(offsetof(VIEW, reserved483) == 483);
static_assert(offsetof(VIEW, backgroundColor) == 490);
static_assert(offsetof(VIEW, gridColor) == 842);
static_assert(offsetof(VIEW, eye) == 875);
static_assert(offsetof(VIEW, projection) == 1115);
static_assert(offsetof(VIEW, shortcutB) == 1256);
static_assert(offsetof(VIEW, reservedB1270) == 1270);
static_assert(offsetof(VIEW, blockColor) == 1352);
static_assert(offsetof(VIEW, zoomStep) == 1421);
static_assert(offsetof(VIEW, channelColor) == 1429);

// The process-wide view state. It starts with the defaults, so the channel colour slots of
// the theme (which point into it) hold the built-in colours before any file is read.
extern VIEW View;

// div_GetAppFolderFileName(".INF").
std::string View_FileName();

// Reads a view or theme file into View. A missing, short or foreign file, or a camera with a
// NaN, resets View to the defaults instead (bytes without a default keep what they hold).
// Returns true when the defaults were used, with the reason in *why (when given). The view
// file of the application folder found unusable is held back from the writers.
bool View_Load(const std::string& path, std::string* why = nullptr);
// Writes the 3268 bytes of View atomically; true when that failed (the old file then stays).
bool View_Save(const std::string& path);
// Colour tables A and B, blockColor and the four colour doubles of every channel slot.
void View_DefaultColors(VIEW& v);
// Every field that has a default gets it (colours included), identification written.
void View_SetDefaults(VIEW& v);
// The record changes made at start after the view file is read: wheel direction forced to
// +1 unless it is +1 or -1, painting disabled until the context is ready, start-up bytes.
void View_StartState(VIEW& v);
