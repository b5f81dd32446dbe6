#pragma once
// The prebench record. Its memory image is the project file format (.PRE and .DEFAULT):
// packed, little-endian, 110,727 bytes, written and read in one piece.
//
// The record also owns the model's meshes through its pointer slots. The slots are 8 bytes
// wide in the file, so on the 64-bit targets we build for the live pointers sit in the
// record itself and the struct is the file image; the slots are written as zeros and set to
// null on every read, because a pointer means nothing in a file.
// Most fields sit at odd offsets: use them by name (b.radius, b.channel[i].color[k]) and never
// keep a pointer or reference to a field wider than a byte, which would be misaligned.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "geometry/Vec.h"

class CTriangleMesh;

static_assert(sizeof(void*) == 8, "the pointer slots of the project file are 8 bytes wide");
static_assert(std::endian::native == std::endian::little, "the project file is little-endian");

inline constexpr int32_t BASE_VERSION = 207;
inline constexpr int BASE_CHANNELS = 10;  // entries 0..7 are inlets 1..8; 8 and 9 have no controls

enum BaseType : int32_t { BT_DeadEnd = 0, BT_Junction = 1, BT_Channel = 2, BT_WireExport = 3 };
enum ChannelType : int32_t { CT_Full = 0, CT_Half = 1, CT_ThreeQuarter = 2, CT_Height = 3 };
enum BaseShape : int32_t { BS_Cone = 0, BS_RoofTop = 1 };

#pragma pack(push, 1)
// A CVec3 image at an odd offset. Plain doubles, so nothing ever runs on a misaligned CVec3;
// convert by value: CVec3 size = CVec3(b.max) - CVec3(b.min); b.min = CVec3(...).
struct PVEC3 {
  double x, y, z;
  operator CVec3() const { return CVec3(x, y, z); }
  PVEC3& operator=(const CVec3& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
  }
};

struct CHANNEL {
  double diameter;      // pipe diameter
  double angle;         // direction of the inlet, degrees
  double drop;          // drop of the inlet
  bool enabled;         // inlet switched on
  float color[4];       // RGBA of the channel's surface and swatch
  CTriangleMesh* mesh;  // run-time; entry 0 also holds the dead-end surface
  uint8_t reserved[10000];
};

struct BASE {
  int32_t version;   // always 207 in a file
  int32_t type;      // BaseType
  double inletPct;   // 0..100
  double outletPct;  // 0..100
  bool straightPipe;
  bool constDiameter;
  double outletDiameter;
  bool blend;  // blend inlet with outlet
  bool millPerimeter;
  double reserved1;
  double deadEndDiameter;
  double channelOffset;  // wire-cut channel contour offset
  double radius;         // the form shows twice this as the prebench diameter
  bool apexByAngle;
  double apexAngle;  // degrees
  double apexHeight;
  double reserved2;
  double apexPosition;   // 0..1
  int32_t channelType;   // ChannelType
  int32_t baseShape;     // BaseShape
  double channelHeight;  // used with CT_Height
  double sectionWidth;   // run-time, set by the model assembly before generation
  double draftAngle;     // degrees
  double height;
  double blockThickness;    // <= the active tool's cutting length
  double clearanceHeight;   // DXF export
  CTriangleMesh* surface;   // run-time: benching surface
  CTriangleMesh* cylinder;  // run-time: side wall and bottom
  float color[4];           // stored, never read
  CHANNEL channel[BASE_CHANNELS];
  PVEC3 min;  // bounding box cache, refreshed by every rebuild
  PVEC3 max;
  bool scallops;  // remove scallops
  bool customScallops;
  double scallopU;  // scallop area size along the channel
  double scallopV;  // scallop area size across the channel
  uint8_t reserved[9982];
};
#pragma pack(pop)

static_assert(sizeof(PVEC3) == 24);
static_assert(sizeof(CHANNEL) == 10049, "CHANNEL is a file image");
static_assert(sizeof(BASE) == 110727, "BASE is a file image");
static_assert(offsetof(BASE, channel) == 189);
static_assert(offsetof(BASE, scallopV) == 100737);

// The active tool's dimensions that the defaults depend on. The holder of the milling
// parameters installs a source; without one the built-in tool (254 / 12.7) is used.
struct BASE_TOOLDIMS {
  double cuttingLength;
  double toolRadius;
};
using BaseToolSource = BASE_TOOLDIMS (*)();
void b_SetToolSource(BaseToolSource source);
BASE_TOOLDIMS b_ActiveToolDims();

// Writes every default of the record (block thickness and scallop sizes from the active
// tool, channel colours from the active theme). min, max and the reserved areas are left.
void ch_Default(BASE& b);
// File > New: the built-in defaults.
void b_NewBase(BASE& b);

// true = failed. The save goes to a temporary file renamed over the target, so a failed
// write leaves the previous file intact.
bool ch_SaveData(BASE& b, const std::string& path);
// Accepts only a whole record whose version is 207; otherwise b is unchanged and *why (when
// given) says what is wrong with the file. The mesh pointers are null afterwards (release
// them first).
bool ch_LoadData(BASE& b, const std::string& path, std::string* why = nullptr);
// Entry points of the project commands (paths are UTF-8).
bool b_SaveBase(BASE& b, const std::string& path);
bool b_OpenBase(BASE& b, const std::string& path);

// The apex the part is built from. A record may hold an angle and a height out of step (the
// form derives one from the other only when it reads its fields): the entry mode decides which
// of the two counts, the same way in every command.
double b_ApexAngle(const BASE& b);  // degrees
double b_ApexHeight(const BASE& b);
// The default prebench file, div_GetAppFolderFileName(".DEFAULT").
std::string ch_DefaultFileName();
bool ch_SaveAsDefault(BASE& b);
// true = the record was not loaded: the file is missing, or it is unusable and then held
// back from the writers, with the message for the user in *problem.
bool ch_LoadDefaults(BASE& b, std::string* problem = nullptr);

// Copies red, green and blue of theme channel colours 0..9 into the channels (alpha stays).
void ch_SetColors(BASE& b);
// red | green << 8 | blue << 16, each (int)(c * 255) & 0xFF.
uint32_t ch_PackColor(float r, float g, float b);
// The channel's colour packed the same way (the form's swatches).
uint32_t ch_PackColor(const CHANNEL& ch);
// Lets the user pick channel i's colour starting from theme slot i (pick edits the slot and
// returns true when confirmed); either way channel i takes the slot's red, green and blue.
// Returns the packed colour.
uint32_t ch_Color(int i, BASE& b, const std::function<bool(double&, double&, double&)>& pick);
