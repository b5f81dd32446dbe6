/*
 * Keeps the process-wide VIEW record, fills in its defaults and moves it between memory and a view
 * or theme file. View starts as a zeroed record passed through View_SetDefaults, so every byte
 * without a default is zero. View_Load reads into a scratch record and copies it into View only
 * after the identification, version and camera checks pass. Otherwise View_SetDefaults is applied
 * over View's current bytes.
 */
#include "view/View.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/FileIO.h"
#include "core/RecordRead.h"
#include "core/Units.h"

namespace {

template <size_t N>
void SetText(char (&field)[N], const char* text) {
  // Zeroing the whole field first pads it with NULs. The copy stops at N - 1, so the last byte
  // always stays a terminator: an 80-byte field keeps at most 79 characters.
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

template <size_t N>
bool TextEqualsIgnoringCase(const char (&field)[N], const char* text) {
  size_t i = 0;
  // The loop is bounded by N as well as by text, because a field read from a file need not hold a
  // terminator.
  for (; i < N && text[i] != '\0'; ++i) {
    if (field[i] == '\0') return false;
    const auto a = static_cast<unsigned char>(field[i]);
    const auto b = static_cast<unsigned char>(text[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  // A match also needs the field to end exactly where text ends. For fileId (5 bytes) and "INFO",
  // i reaches 4 and field[4] must be '\0', so "INFOX" fails.
  return i < N && field[i] == '\0';
}

template <size_t N>
void Set(double (&dst)[N], std::initializer_list<double> values) {
  size_t i = 0;
  // Callers must pass no more than N values.
  for (double v : values) dst[i++] = v;
}

bool CameraHasNaN(const VIEW& v) {
  for (int k = 0; k < 3; ++k)
    if (std::isnan(v.eye[k]) || std::isnan(v.center[k]) || std::isnan(v.up[k])) return true;
  return false;
}

VIEW MakeDefaultView() {
  VIEW v;
  // Zeroing first leaves every field that View_SetDefaults does not touch at zero in the starting
  // record.
  std::memset(&v, 0, sizeof v);
  View_SetDefaults(v);
  return v;
}

}  // namespace

VIEW View = MakeDefaultView();

std::string View_FileName() { return div_GetAppFolderFileName(".INF"); }

void View_DefaultColors(VIEW& v) {
  Set(v.backgroundColor, {49 / 255.0, 191 / 255.0, 67 / 255.0, 1.0});
  Set(v.reservedA522, {0.0, 0.0, 0.0});
  Set(v.markerColor, {1.0, 1.0, 1.0});
  Set(v.pointColor, {0.0, 0.0, 0.0});
  Set(v.reservedA594, {0.9, 0.9, 0.9});
  Set(v.selectColor, {1.0, 0.0, 0.0});
  // 642 ... 834, eight bytes apart.
  Set(v.reservedA642, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 0.5, 1.0, 1.0, 0.3,
                       1.0, 0.5, 0.5, 0.3, 1.0, 1.0, 1.0, 0.3, 1.0, 1.0, 0.5, 0.4});
  Set(v.gridColor, {1.0, 1.0, 1.0, 0.2});
  Set(v.reservedB1270, {1.0, 1.0, 1.0, 0.2});
  Set(v.rapidColor, {1.0, 0.0, 0.0});
  Set(v.feedColor, {0.0, 0.0, 0.0});
  Set(v.blockColor, {0.5, 1.0, 0.5, 0.3});
  theme_DefaultChannelColors(v.channelColor);
}

void View_SetDefaults(VIEW& v) {
  SetText(v.fileId, VIEW_FILE_ID);
  SetText(v.fileVersion, VIEW_FILE_VERSION);
  v.reserved85 = 2;
  v.windowState = 0;
  v.windowWidth = 800;
  v.windowHeight = 600;
  v.windowLeft = 10;
  v.windowTop = 10;
  v.renderMode = VIEW_RENDER_SURFACES;
  v.showPathPoints = 0;
  v.rotating = v.panning = v.zooming = v.wheelZooming = v.windowing = 0;
  v.reserved281[0] = v.reserved281[1] = 0;
  v.showGrid = 0;
  v.gridMajor = 100.0;
  v.gridMinor = 20.0;
  v.reserved300 = 100.0f;
  v.reserved305 = 1;
  v.perspective = 1;
  v.reserved310 = 1;
  Set(v.viewDir, {0.0, 1.0, 0.0});
  const uint8_t b483[6] = {1, 1, 0, 1, 1, 0};
  std::memcpy(v.reserved483, b483, sizeof b483);
  Set(v.eye, {0.0, -1000.0, 0.0});
  Set(v.center, {0.0, 0.0, 0.0});
  Set(v.up, {0.0, 0.0, 1.0});
  v.fovy = 5.0;
  v.zNear = -100.0;
  v.zFar = 100.0;
  v.reserved1243[1254 - 1243] = 1;
  v.reserved1243[1255 - 1243] = 1;
  v.shortcutB = 0;
  v.wheelDirection = -1;
  v.shadeModel = VIEW_GL_FLAT;
  v.reserved1265[0] = 1;
  v.reserved1265[1] = 0;
  v.reserved1265[2] = 0;
  v.reserved1268 = 0;
  v.reserved1269 = 1;
  v.reserved1350[0] = 0;
  v.reserved1350[1] = 1;
  v.reserved1384 = 1;
  Set(v.reservedColor, {196 / 255.0, 169 / 255.0, 132 / 255.0, 0.85});
  v.reserved1418[0] = 1;
  v.reserved1418[1] = 1;
  v.reserved1418[2] = 0;
  View_DefaultColors(v);
  v.reserved874 = 1;
}

bool View_Load(const std::string& path, std::string* why) {
  // The 3268-byte scratch record keeps View unchanged until every check has passed.
  auto scratch = std::make_unique<VIEW>();
  std::string reason;
  const RECORD_READ got =
      div_ReadFixedRecord(path, scratch.get(), sizeof(VIEW), "a view or theme file", reason);
  if (got == RECORD_READ::Read) {
    if (!TextEqualsIgnoringCase(scratch->fileId, VIEW_FILE_ID))
      reason = "it is not a view or theme file";
    else if (!TextEqualsIgnoringCase(scratch->fileVersion, VIEW_FILE_VERSION))
      reason = "it is a view or theme file of another version";
    else if (CameraHasNaN(*scratch))
      reason = "its camera holds a value that is not a number";
  } else if (got == RECORD_READ::Missing) {
    reason = "no such file";
  }
  // A file that was read but gave any reason is rejected. A failed read other than Missing keeps
  // the reason div_ReadFixedRecord wrote.
  const bool accepted = got == RECORD_READ::Read && reason.empty();
  // The driver texts are not checked: the start fills them before anything shows them.
  if (accepted) {
    View = *scratch;
  } else {
    View_SetDefaults(View);
    // Only the application folder's own view file is held back, and only when it exists but is
    // unusable.
    if (got != RECORD_READ::Missing && path == View_FileName()) div_HoldFile(path, reason);
  }
  if (why) *why = reason;
  // The result is inverted: true means the defaults were used.
  return !accepted;
}

bool View_Save(const std::string& path) { return div_WriteFileAtomic(path, &View, sizeof View); }

void View_StartState(VIEW& v) {
  // Any other stored value, 0 included, becomes +1.
  if (v.wheelDirection != 1 && v.wheelDirection != -1) v.wheelDirection = 1;
  v.paintEnabled = 0;
  v.reserved483[484 - 483] = 1;
  v.reserved1385 = 0;
}
