/*
 * Describes the persisted fields of BASE as a table of names, kinds and byte offsets into the
 * record, with value names for the enumerated words and allowed ranges for the numbers. Build adds
 * the entries and then SetRanges attaches the limits by field name. base_Fields builds the table
 * on its first call and returns the same static vector afterwards. The run-time pointers,
 * sectionWidth, the reserved fields and the record's own color have no entry.
 */
#include "model/BaseFields.h"

#include <string>

#include "model/Base.h"

namespace {

// What a real prebench can have: a manhole base up to 4 m across, pipes up to 1.6 m. The
// percentages are clamped by the input rules right after they are typed, so they only need
// to be finite. Beyond these values the model and the tool path would outgrow any memory.
void SetRanges(std::vector<FieldDef>& t) {
  const char* mm = "mm";
  const char* deg = "degrees";
  field_SetRange(t, "outletDiameter", 0.0, 1600.0, mm);
  field_SetRange(t, "deadEndDiameter", 0.0, 1600.0, mm);
  field_SetRange(t, "channelOffset", 0.0, 500.0, mm);
  field_SetRange(t, "radius", 0.0, 2000.0, mm);
  field_SetRange(t, "apexAngle", 0.0, 45.0, deg);
  field_SetRange(t, "apexHeight", 0.0, 2000.0, mm);  // radius x tan(45 degrees)
  field_SetRange(t, "apexPosition", 0.0, 1.0);
  field_SetRange(t, "channelHeight", 0.0, 2000.0, mm);
  field_SetRange(t, "draftAngle", 0.0, 90.0, deg);
  field_SetRange(t, "height", 0.0, 2000.0, mm);
  // This is the only lower bound above zero in the table.
  field_SetRange(t, "blockThickness", 10.0, 2000.0, mm);
  field_SetRange(t, "clearanceHeight", 0.0, 2000.0, mm);
  field_SetRange(t, "scallopU", 0.0, 4000.0, mm);
  field_SetRange(t, "scallopV", 0.0, 4000.0, mm);
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    // Names follow the record's own member paths, such as channel[3].diameter.
    const std::string p = "channel[" + std::to_string(i) + "].";
    field_SetRange(t, p + "diameter", 0.0, 1600.0, mm);
    // Angles may be negative, up to one full turn either way.
    field_SetRange(t, p + "angle", -360.0, 360.0, deg);
    field_SetRange(t, p + "drop", -2000.0, 2000.0, mm);
    field_SetRange(t, p + "color", 0.0, 1.0);
  }
}

// Entries follow the order of the fields in the record.
std::vector<FieldDef> Build() {
  std::vector<FieldDef> t;
  // Short form for entries that carry only a name, kind and offset.
  const auto add = [&t](const char* name, FieldKind kind, size_t offset) {
    t.push_back(FieldDef{name, kind, offset});
  };
  using K = FieldKind;
  // The version word identifies the file; the loader refuses anything but 207.
  t.push_back(FieldDef{"version", K::Int32, offsetof(BASE, version), 0, true});
  // Enumerated words pair each allowed value with its enumerator's name.
  t.push_back(FieldDef{"type",
                       K::Int32,
                       offsetof(BASE, type),
                       0,
                       false,
                       {{BT_DeadEnd, "BT_DeadEnd"},
                        {BT_Junction, "BT_Junction"},
                        {BT_Channel, "BT_Channel"},
                        {BT_WireExport, "BT_WireExport"}}});
  add("inletPct", K::Double, offsetof(BASE, inletPct));
  add("outletPct", K::Double, offsetof(BASE, outletPct));
  add("straightPipe", K::Flag, offsetof(BASE, straightPipe));
  add("constDiameter", K::Flag, offsetof(BASE, constDiameter));
  add("outletDiameter", K::Double, offsetof(BASE, outletDiameter));
  add("blend", K::Flag, offsetof(BASE, blend));
  add("millPerimeter", K::Flag, offsetof(BASE, millPerimeter));
  add("deadEndDiameter", K::Double, offsetof(BASE, deadEndDiameter));
  add("channelOffset", K::Double, offsetof(BASE, channelOffset));
  add("radius", K::Double, offsetof(BASE, radius));
  add("apexByAngle", K::Flag, offsetof(BASE, apexByAngle));
  add("apexAngle", K::Double, offsetof(BASE, apexAngle));
  add("apexHeight", K::Double, offsetof(BASE, apexHeight));
  add("apexPosition", K::Double, offsetof(BASE, apexPosition));
  t.push_back(FieldDef{"channelType",
                       K::Int32,
                       offsetof(BASE, channelType),
                       0,
                       false,
                       {{CT_Full, "CT_Full"},
                        {CT_Half, "CT_Half"},
                        {CT_ThreeQuarter, "CT_ThreeQuarter"},
                        {CT_Height, "CT_Height"}}});
  t.push_back(FieldDef{"baseShape",
                       K::Int32,
                       offsetof(BASE, baseShape),
                       0,
                       false,
                       {{BS_Cone, "BS_Cone"}, {BS_RoofTop, "BS_RoofTop"}}});
  add("channelHeight", K::Double, offsetof(BASE, channelHeight));
  add("draftAngle", K::Double, offsetof(BASE, draftAngle));
  add("height", K::Double, offsetof(BASE, height));
  add("blockThickness", K::Double, offsetof(BASE, blockThickness));
  add("clearanceHeight", K::Double, offsetof(BASE, clearanceHeight));
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    // Channel 2's angle, 8 bytes into its entry, is at 189 + 2 * 10049 + 8 = 20295.
    const size_t at = offsetof(BASE, channel) + i * sizeof(CHANNEL);
    const std::string p = "channel[" + std::to_string(i) + "].";
    t.push_back(FieldDef{p + "diameter", K::Double, at + offsetof(CHANNEL, diameter)});
    t.push_back(FieldDef{p + "angle", K::Double, at + offsetof(CHANNEL, angle)});
    t.push_back(FieldDef{p + "drop", K::Double, at + offsetof(CHANNEL, drop)});
    t.push_back(FieldDef{p + "enabled", K::Flag, at + offsetof(CHANNEL, enabled)});
    // color is 25 bytes into a channel, after three doubles and the enabled byte.
    t.push_back(FieldDef{p + "color", K::Float4, at + offsetof(CHANNEL, color)});
  }
  // The bounding box is a cache that every rebuild refreshes.
  t.push_back(FieldDef{"min", K::Vec3, offsetof(BASE, min), 0, true});
  t.push_back(FieldDef{"max", K::Vec3, offsetof(BASE, max), 0, true});
  add("scallops", K::Flag, offsetof(BASE, scallops));
  add("customScallops", K::Flag, offsetof(BASE, customScallops));
  add("scallopU", K::Double, offsetof(BASE, scallopU));
  add("scallopV", K::Double, offsetof(BASE, scallopV));
  // Runs last, after every name it sets a range for has been added.
  SetRanges(t);
  return t;
}

}  // namespace

const std::vector<FieldDef>& base_Fields() {
  // A function-local static: built on the first call (thread-safe since C++11) and shared by every
  // later caller.
  static const std::vector<FieldDef> table = Build();
  return table;
}
