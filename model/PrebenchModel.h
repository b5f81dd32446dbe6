#pragma once
// The prebench model: the one record, the meshes it points to, the input rules by which typed
// values become record fields, and the rebuild that turns the record into placed surfaces.
// Window-free: the desktop window and the command line drive the same object.
#include <string>
#include <vector>

#include "model/Base.h"

// The form's typed values. Lengths are in display units (millimetres when `metric`, else
// inches); angles in degrees, percentages as typed.
struct PREBENCH_INPUT {
  bool metric = true;
  double baseDiameter = 0.0;  // "Prebench diameter"
  bool apexByAngle = false;   // "Apex Angle [deg] " selected (else "Apex Height")
  double angleOrHeight = 0.0;
  double cylHeight = 0.0;  // "Prebench height"
  int apexTrack = 0;       // apex track bar position 0..100
  double draftAngle = 0.0;
  bool scallops = false;
  bool rbFull = false, rbHalf = false, rbThreeQuarter = false, rbHeight = false;
  double channelHeight = 0.0;
  double blockThickness = 0.0;  // rewritten (display units) when clamped to the cutting length
  double inletPct = 0.0, outletPct = 0.0;
  double outletDiameter = 0.0;
  bool blend = false;
  bool millPerimeter = false;
  bool rbCone = false, rbRoofTop = false;
  double channelOffset = 0.0;
  double deadEndDiameter = 0.0;
  struct INLET {
    bool enabled = false;
    double diameter = 0.0;
    double angle = 0.0;
    double drop = 0.0;
  } inlet[8];
};

// The active milling parameters the model reads (copied in by whoever holds the tool).
struct MODEL_MILLING {
  double stepOver = 8.382;
  double toolRadius = 12.7;
  double cuttingLength = 254.0;
};

// Smallest prebench radius that is built; below it an input change leaves the model alone.
constexpr double B_MIN_RADIUS = 150.0;

enum class MODEL_REBUILD { Rebuilt, Skipped, Failed };

// Recomputes `min` and `max` from `surface`, `cylinder` and the channel meshes.
void bf_CalcMinMax(BASE& base);

// Empty when every value the generators read is a finite number; otherwise the name of the
// first field that is not.
std::string b_NonFiniteField(const BASE& base);

class CPrebenchModel {
 public:
  CPrebenchModel();
  ~CPrebenchModel();
  CPrebenchModel(const CPrebenchModel&) = delete;
  CPrebenchModel& operator=(const CPrebenchModel&) = delete;

  BASE base;
  MODEL_MILLING milling;

  // Destroys all twelve meshes and clears their pointers (before a load or reset).
  void ReleaseMeshes();

  // Replacing the record: the meshes are released first; the caller then runs the rebuild
  // cycle. Open returns true when the file could not be read (the record is then unchanged).
  bool Open(const std::string& path);
  void New();

  // Channel entries that qualify for a channel surface (enabled, diameter above 0, angle
  // not exactly 0) but have none after the rebuild: no profile (draft angle of 90 degrees or
  // more) or a spine step of length 0. Empty for a dead end.
  std::vector<int> ChannelsNotBuilt() const;

  // Typed values -> record, with the derived fields and clamps of the form.
  void GetData(PREBENCH_INPUT& input);
  // Record -> typed values, as the form shows them; applies the silent display clamps
  // (block thickness to the cutting length, scallop sizes to their minimum) to the record.
  PREBENCH_INPUT SetData(bool metric);

  // The input rules for a record edited field by field (the command line's set): the
  // record goes through the form and back. `apex` tells which apex value was typed (None:
  // the one the record's entry mode selects); a typed block thickness is checked against
  // the cutting length with its message, as typing it into the form does.
  enum class APEX_TYPED { None, Angle, Height };
  void ApplyInputRules(APEX_TYPED apex, bool blockThicknessTyped);

  // The size guard: false when the record must not be rebuilt (prebench diameter below
  // 300 mm, or a value that is not a finite number).
  bool CanRebuild() const;

  // Full rebuild of the meshes from the record; true when it stopped early (dead end without
  // diameter, unknown base shape). Placement: bottom of the block at z = 0.
  bool MakeSurface();
  void MakeChannels();

  // The change cycle without its window steps: read the inputs (when given; for a plain
  // channel with "Conical base" checked, as the form does), apply the size guard, rebuild.
  MODEL_REBUILD InputChanged(PREBENCH_INPUT* input);

  // Total face count of all present meshes.
  size_t FaceCount() const;
};
