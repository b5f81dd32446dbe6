/*
 * Fills, saves and loads the BASE record, whose raw bytes are the project file, and derives
 * channel colours and apex values from it. Saves copy the record into a byte image with the mesh
 * pointers zeroed. Loads check the version word and coerce the flag bytes before copying over the
 * record, so a failed load leaves it untouched. The defaults take tool sizes from the installed
 * source and colours from the theme table.
 */
#include "model/Base.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileIO.h"
#include "core/RecordRead.h"
#include "core/Units.h"
#include "view/ThemeColors.h"

namespace {

// Null until a holder installs a source; b_ActiveToolDims then falls back to the built-in tool.
BaseToolSource g_toolSource = nullptr;

// Pointer slots mean nothing outside this process.
void ClearPointers(BASE& b) {
  b.surface = nullptr;
  b.cylinder = nullptr;
  for (CHANNEL& c : b.channel) c.mesh = nullptr;
}

// A flag byte other than 0 or 1 is read as true; a bool must never hold anything else.
void NormalizeFlags(unsigned char* image) {
  static const size_t baseFlags[] = {offsetof(BASE, straightPipe),  offsetof(BASE, constDiameter),
                                     offsetof(BASE, blend),         offsetof(BASE, millPerimeter),
                                     offsetof(BASE, apexByAngle),   offsetof(BASE, scallops),
                                     offsetof(BASE, customScallops)};
  // Runs on the bytes before the copy into b, so no bool ever holds a value other than 0 or 1. It
  // covers 7 record flags and the 10 channel enabled flags.
  for (size_t off : baseFlags) image[off] = image[off] != 0;
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    // Channels start at byte 189 and are 10049 bytes each, so channel 1's flag is at 189 + 10049 +
    // 24 = 10262.
    const size_t off = offsetof(BASE, channel) + i * sizeof(CHANNEL) + offsetof(CHANNEL, enabled);
    image[off] = image[off] != 0;
  }
}

}  // namespace

void b_SetToolSource(BaseToolSource source) { g_toolSource = source; }

BASE_TOOLDIMS b_ActiveToolDims() {
  if (g_toolSource) return g_toolSource();
  return BASE_TOOLDIMS{254.0, 12.7};
}

void ch_Default(BASE& b) {
  const BASE_TOOLDIMS tool = b_ActiveToolDims();
  b.version = BASE_VERSION;
  b.type = BT_Junction;
  b.inletPct = 15.0;
  b.outletPct = 15.0;
  b.straightPipe = false;
  b.constDiameter = false;
  b.outletDiameter = 254.0;
  b.blend = true;
  b.millPerimeter = true;
  b.reserved1 = 0.0;
  b.deadEndDiameter = 254.0;
  b.channelOffset = 5.08;
  b.radius = 508.0;
  b.apexByAngle = false;
  b.apexAngle = 11.3;
  b.apexHeight = 101.6;
  b.reserved2 = 1016.0;
  b.apexPosition = 0.0;
  b.channelType = CT_Full;
  b.baseShape = BS_Cone;
  b.channelHeight = 0.0;
  b.sectionWidth = 0.0;
  b.draftAngle = 5.0;
  b.height = 25.4;
  b.blockThickness = tool.cuttingLength;
  b.clearanceHeight = 25.4;
  b.surface = nullptr;
  b.cylinder = nullptr;
  for (int k = 0; k < 4; ++k) b.color[k] = 1.0f;
  const CHANNEL_COLOR* theme = theme_ChannelColors();
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    CHANNEL& ch = b.channel[i];
    ch.diameter = 101.6;
    // Inlet angles 90, 120, ..., 360 degrees for entries 0..9.
    ch.angle = 90.0 + 30.0 * i;
    ch.drop = 50.8;
    ch.enabled = false;
    ch.color[0] = static_cast<float>(theme[i].r);
    ch.color[1] = static_cast<float>(theme[i].g);
    ch.color[2] = static_cast<float>(theme[i].b);
    ch.color[3] = static_cast<float>(theme[i].a);
    ch.mesh = nullptr;
  }
  b.scallops = true;
  b.customScallops = false;
  // With the built-in tool radius of 12.7 this gives 177.8 and 88.9.
  b.scallopU = 14.0 * tool.toolRadius;
  b.scallopV = 7.0 * tool.toolRadius;
}

void b_NewBase(BASE& b) { ch_Default(b); }

bool ch_SaveData(BASE& b, const std::string& path) {
  b.version = BASE_VERSION;
  std::vector<unsigned char> image(sizeof(BASE));
  // The copy, not b, has its pointers cleared, so the live record keeps its meshes.
  std::memcpy(image.data(), &b, sizeof(BASE));
  BASE* copy = reinterpret_cast<BASE*>(image.data());
  ClearPointers(*copy);
  return div_WriteFileAtomic(path, image.data(), image.size());
}

namespace {

RECORD_READ LoadBase(BASE& b, const std::string& path, std::string& why) {
  std::vector<unsigned char> image(sizeof(BASE), 0);
  const RECORD_READ got =
      div_ReadFixedRecord(path, image.data(), image.size(), "a project file", why);
  if (got != RECORD_READ::Read) return got;
  int32_t version;
  // memcpy avoids a misaligned read; the first four bytes are the version in the little-endian
  // order the header requires.
  std::memcpy(&version, image.data(), sizeof version);
  if (version != BASE_VERSION) {
    why = "it is not a project file of this version (version word " + std::to_string(version) +
          ", expected " + std::to_string(BASE_VERSION) + ")";
    return RECORD_READ::Unusable;
  }
  NormalizeFlags(image.data());
  // Only now is b written: every earlier return leaves it as it was.
  std::memcpy(&b, image.data(), sizeof(BASE));
  ClearPointers(b);
  return RECORD_READ::Read;
}

}  // namespace

bool ch_LoadData(BASE& b, const std::string& path, std::string* why) {
  std::string reason;
  const RECORD_READ got = LoadBase(b, path, reason);
  // A missing file gets a fixed reason; other failures keep the one the reader gave.
  if (got == RECORD_READ::Missing) reason = "no such file";
  if (why) *why = reason;
  return got != RECORD_READ::Read;
}

bool b_SaveBase(BASE& b, const std::string& path) { return ch_SaveData(b, path); }

bool b_OpenBase(BASE& b, const std::string& path) { return ch_LoadData(b, path); }

std::string ch_DefaultFileName() { return div_GetAppFolderFileName(".DEFAULT"); }

bool ch_SaveAsDefault(BASE& b) { return ch_SaveData(b, ch_DefaultFileName()); }

bool ch_LoadDefaults(BASE& b, std::string* problem) {
  const std::string path = ch_DefaultFileName();
  std::string why;
  const RECORD_READ got = LoadBase(b, path, why);
  // A missing file leaves *problem untouched, and only the true return tells of it.
  if (got == RECORD_READ::Unusable) {
    const std::string message = div_NoteUnusableAppFile(path, why);
    if (problem) *problem = message;
  }
  return got != RECORD_READ::Read;
}

void ch_SetColors(BASE& b) {
  const CHANNEL_COLOR* theme = theme_ChannelColors();
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    b.channel[i].color[0] = static_cast<float>(theme[i].r);
    b.channel[i].color[1] = static_cast<float>(theme[i].g);
    b.channel[i].color[2] = static_cast<float>(theme[i].b);
  }
}

uint32_t ch_PackColor(float r, float g, float b) {
  const auto byte = [](float c) {
    // Truncates: 1.0 gives 255 and 0.5 gives 127 (127.5 cut down), so (1, 0.5, 0) packs to 0x7FFF.
    return static_cast<uint32_t>(static_cast<int>(c * 255.0f)) & 0xFFu;
  };
  return byte(r) | byte(g) << 8 | byte(b) << 16;
}

uint32_t ch_PackColor(const CHANNEL& ch) {
  return ch_PackColor(ch.color[0], ch.color[1], ch.color[2]);
}

uint32_t ch_Color(int i, BASE& b, const std::function<bool(double&, double&, double&)>& pick) {
  // A reference into the theme table: a confirmed pick changes the theme colour itself, not only
  // this record.
  CHANNEL_COLOR& slot = theme_ChannelColors()[i];
  if (pick) {
    // pick edits copies, so a cancelled pick leaves the slot as it was.
    double r = slot.r, g = slot.g, bl = slot.b;
    if (pick(r, g, bl)) {
      slot.r = r;
      slot.g = g;
      slot.b = bl;
    }
  }
  CHANNEL& ch = b.channel[i];
  ch.color[0] = static_cast<float>(slot.r);
  ch.color[1] = static_cast<float>(slot.g);
  ch.color[2] = static_cast<float>(slot.b);
  return ch_PackColor(ch);
}

double b_ApexAngle(const BASE& b) {
  if (b.apexByAngle || !(b.radius > 0.0)) return b.apexAngle;
  // With the defaults, atan(101.6 / 508) = 11.31 degrees, which the stored 11.3 matches. A radius
  // that is zero, negative or NaN falls back to the stored angle.
  return std::atan(b.apexHeight / b.radius) / M_PI * 180.0;
}

double b_ApexHeight(const BASE& b) {
  if (!b.apexByAngle) return b.apexHeight;
  return std::tan(b.apexAngle / 180.0 * M_PI) * b.radius;
}
