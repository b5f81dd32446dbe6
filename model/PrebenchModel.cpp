/*
 * Holds the prebench record and turns it into placed meshes. Typed form values enter through
 * GetData and leave through SetData, with unit conversion and the form's clamps; ApplyInputRules
 * runs a record edited field by field through that round trip. InputChanged reads the inputs,
 * checks CanRebuild and calls MakeSurface. MakeSurface builds the channels (one jobs_RunTasks task
 * each) or the dead end, then the block, then lifts everything so the block's bottom sits at z = 0
 * and recomputes the box. Meshes come from and go back to the per-thread pool.
 */
#include "model/PrebenchModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "core/FrontEnd.h"
#include "core/Jobs.h"
#include "model/Bench.h"
#include "model/Channel.h"
#include "model/MeshBuild.h"
#include "model/Spine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void Widen(CVec3& lo, CVec3& hi, const CTriangleMesh* mesh) {
  if (mesh == nullptr) return;
  vec_WidenBox(lo, hi, mesh->bbMin);
  vec_WidenBox(lo, hi, mesh->bbMax);
}

// Percentages: clamped to 0..100; a value that is no number counts as 0.
double ClampPct(double v) {
  if (!(v >= 0.0)) return 0.0;
  return std::min(v, 100.0);
}

void Place(CTriangleMesh* mesh, double dz) {
  if (mesh != nullptr) mb_PlaceZ(*mesh, dz);
}

}  // namespace

// With no mesh present, min stays at the largest double and max at its negative.
void bf_CalcMinMax(BASE& base) {
  const double big = std::numeric_limits<double>::max();
  CVec3 lo(big, big, big), hi(-big, -big, -big);
  Widen(lo, hi, base.surface);
  Widen(lo, hi, base.cylinder);
  for (const CHANNEL& c : base.channel) Widen(lo, hi, c.mesh);
  base.min = lo;
  base.max = hi;
}

// Fields are checked in this order, and only enabled channel entries are looked at; the first
// non-finite one, such as channel[2].angle, is returned.
std::string b_NonFiniteField(const BASE& b) {
  struct F {
    const char* name;
    double v;
  };
  const F fields[] = {{"radius", b.radius},
                      {"apexAngle", b.apexAngle},
                      {"height", b.height},
                      {"draftAngle", b.draftAngle},
                      {"outletDiameter", b.outletDiameter},
                      {"channelHeight", b.channelHeight},
                      {"inletPct", b.inletPct},
                      {"outletPct", b.outletPct},
                      {"deadEndDiameter", b.deadEndDiameter}};
  for (const F& f : fields)
    if (!std::isfinite(f.v)) return f.name;
  for (int i = 0; i < 10; ++i) {
    const CHANNEL& c = b.channel[i];
    if (!c.enabled) continue;
    const std::string prefix = "channel[" + std::to_string(i) + "].";
    if (!std::isfinite(c.diameter)) return prefix + "diameter";
    if (!std::isfinite(c.angle)) return prefix + "angle";
    if (!std::isfinite(c.drop)) return prefix + "drop";
  }
  return {};
}

CPrebenchModel::CPrebenchModel() {
  // Zeroes the whole packed record first, so the mesh pointers start null.
  std::memset(static_cast<void*>(&base), 0, sizeof(BASE));
  b_NewBase(base);
}

CPrebenchModel::~CPrebenchModel() {
  ReleaseMeshes();
  // Frees the pooled arrays of the thread that destroys the model; other threads' pools are not
  // touched.
  mb_DropSpares();
}

void CPrebenchModel::ReleaseMeshes() {
  base.surface = mb_Release(base.surface);
  base.cylinder = mb_Release(base.cylinder);
  for (CHANNEL& c : base.channel) c.mesh = mb_Release(c.mesh);
}

bool CPrebenchModel::Open(const std::string& path) {
  ReleaseMeshes();
  return b_OpenBase(base, path);
}

void CPrebenchModel::New() {
  ReleaseMeshes();
  b_NewBase(base);
}

std::vector<int> CPrebenchModel::ChannelsNotBuilt() const {
  std::vector<int> missing;
  // A dead end builds only entry 0, so nothing is reported for it.
  if (base.type == BT_DeadEnd) return missing;
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    const CHANNEL& c = base.channel[i];
    if (c.enabled && c.diameter > 0.0 && c.angle != 0.0 && c.mesh == nullptr) missing.push_back(i);
  }
  return missing;
}

void CPrebenchModel::GetData(PREBENCH_INPUT& in) {
  // Inches convert to millimetres by 25.4; the record holds millimetres.
  const double unit = in.metric ? 1.0 : 25.4;
  auto mm = [unit](double v) { return v * unit; };
  BASE& b = base;
  b.radius = mm(in.baseDiameter) * 0.5;
  b.apexByAngle = in.apexByAngle;
  // The other apex value is derived from the typed one: 10° at radius 200 gives a height of
  // tan(10°)·200 ≈ 35.3, and a height of 35.3 gives back about 10°.
  if (b.apexByAngle) {
    b.apexAngle = in.angleOrHeight;
    b.apexHeight = std::tan(b.apexAngle / 180.0 * kPi) * b.radius;
  } else {
    b.apexHeight = mm(in.angleOrHeight);
    b.apexAngle = std::atan(b.apexHeight / b.radius) / kPi * 180.0;
  }
  b.height = mm(in.cylHeight);
  b.draftAngle = in.draftAngle;
  b.apexPosition = in.apexTrack * 0.01;
  b.scallops = in.scallops;
  // If several radio flags are set, the later test wins; if none is set, the record's type stays
  // as it was.
  if (in.rbFull) b.channelType = CT_Full;
  if (in.rbHalf) b.channelType = CT_Half;
  if (in.rbThreeQuarter) b.channelType = CT_ThreeQuarter;
  if (in.rbHeight) b.channelType = CT_Height;
  b.channelHeight = mm(in.channelHeight);
  b.blockThickness = mm(in.blockThickness);
  // The thickness is clamped with a message, and the typed value is rewritten in display units so
  // the form shows the cutting length.
  if (b.blockThickness > milling.cuttingLength) {
    eah_Message("Block thickness <= Cutting Length of tool");
    b.blockThickness = milling.cuttingLength;
    in.blockThickness = milling.cuttingLength / unit;
  }
  b.inletPct = ClampPct(in.inletPct);
  b.outletPct = ClampPct(in.outletPct);
  // Either percentage at 100 forces the other to 100, outlet checked first: inlet 40 and outlet
  // 100 become 100 and 100.
  if (b.outletPct == 100.0)
    b.inletPct = 100.0;
  else if (b.inletPct == 100.0)
    b.outletPct = 100.0;
  b.outletDiameter = mm(in.outletDiameter);
  b.blend = in.blend;
  b.millPerimeter = in.millPerimeter;
  // If neither flag is set, the shape stays as it was.
  if (in.rbCone)
    b.baseShape = BS_Cone;
  else if (in.rbRoofTop)
    b.baseShape = BS_RoofTop;
  b.channelOffset = mm(in.channelOffset);
  b.deadEndDiameter = mm(in.deadEndDiameter);
  // Only the first eight channel entries come from the form; entries 8 and 9 keep their values.
  for (int i = 0; i < 8; ++i) {
    CHANNEL& c = b.channel[i];
    c.enabled = in.inlet[i].enabled;
    c.diameter = mm(in.inlet[i].diameter);
    c.angle = in.inlet[i].angle;
    c.drop = mm(in.inlet[i].drop);
  }
}

PREBENCH_INPUT CPrebenchModel::SetData(bool metric) {
  const double unit = metric ? 1.0 : 25.4;
  auto disp = [unit](double v) { return v / unit; };
  BASE& b = base;
  PREBENCH_INPUT in;
  in.metric = metric;
  in.baseDiameter = disp(2.0 * b.radius);
  in.apexByAngle = b.apexByAngle;
  in.angleOrHeight = b.apexByAngle ? b.apexAngle : disp(b.apexHeight);
  in.cylHeight = disp(b.height);
  in.draftAngle = b.draftAngle;
  // Truncated, but not below a whole position that the product misses by rounding
  // (0.29 * 100 = 28.999999999999996 is position 29).
  const double track = b.apexPosition * 100.0 + 1e-9;
  // NaN or infinity shows as 0; other values are clamped to 0..100 before truncation.
  in.apexTrack = std::isfinite(track) ? static_cast<int>(std::clamp(track, 0.0, 100.0)) : 0;
  in.rbCone = b.baseShape == BS_Cone;
  in.rbRoofTop = b.baseShape == BS_RoofTop;
  in.rbFull = b.channelType == CT_Full;
  in.rbHalf = b.channelType == CT_Half;
  in.rbThreeQuarter = b.channelType == CT_ThreeQuarter;
  in.rbHeight = b.channelType == CT_Height;
  in.channelHeight = disp(b.channelHeight);
  in.blend = b.blend;
  in.millPerimeter = b.millPerimeter;
  // This clamp is silent and is written back to the record, unlike GetData's clamp, which shows a
  // message.
  if (b.blockThickness > milling.cuttingLength) b.blockThickness = milling.cuttingLength;
  in.blockThickness = disp(b.blockThickness);
  in.channelOffset = disp(b.channelOffset);
  in.inletPct = b.inletPct;
  in.outletPct = b.outletPct;
  in.scallops = b.scallops;
  // By value: the record's doubles sit at odd offsets, std::max would bind references.
  const double scallopU = b.scallopU, scallopV = b.scallopV;
  // Raises the record's scallop sizes to at least 10 and 5 tool radii: a tool radius of 12.7 gives
  // minimums of 127 and 63.5.
  b.scallopU = std::max(scallopU, 10.0 * milling.toolRadius);
  b.scallopV = std::max(scallopV, 5.0 * milling.toolRadius);
  in.outletDiameter = disp(b.outletDiameter);
  in.deadEndDiameter = disp(b.deadEndDiameter);
  for (int i = 0; i < 8; ++i) {
    const CHANNEL& c = b.channel[i];
    in.inlet[i].enabled = c.enabled;
    in.inlet[i].diameter = disp(c.diameter);
    in.inlet[i].angle = c.angle;
    in.inlet[i].drop = disp(c.drop);
  }
  return in;
}

void CPrebenchModel::ApplyInputRules(APEX_TYPED apex, bool blockThicknessTyped) {
  // These values are read before SetData, which clamps the thickness and can replace the apex
  // values.
  const double typedThickness = base.blockThickness;
  const bool byAngle = base.apexByAngle;
  const double angle = base.apexAngle, height = base.apexHeight;
  const double position = base.apexPosition;  // no rule beyond the track bar's steps
  // Metric, so display units equal record units and the round trip converts nothing.
  PREBENCH_INPUT in = SetData(true);
  // Restoring the typed thickness lets GetData clamp it with its message; otherwise SetData has
  // already clamped it silently.
  if (blockThicknessTyped) in.blockThickness = typedThickness;
  // The typed apex value is fed back so that GetData derives the other one from it.
  if (apex == APEX_TYPED::Angle) {
    in.apexByAngle = true;
    in.angleOrHeight = angle;
  } else if (apex == APEX_TYPED::Height) {
    in.apexByAngle = false;
    in.angleOrHeight = height;
  }
  GetData(in);
  // The entry mode and the exact apex position are restored, because the round trip would switch
  // the mode to the typed value and truncate the position to whole track steps (0.295 becomes
  // 0.29).
  base.apexByAngle = byAngle;
  base.apexPosition = position;
}

bool CPrebenchModel::CanRebuild() const {
  return base.radius >= B_MIN_RADIUS && b_NonFiniteField(base).empty();
}

void CPrebenchModel::MakeChannels() {
  std::vector<int> todo;
  // Uses the same qualification as ChannelsNotBuilt. The generator's result is not checked here;
  // that function reports the gaps.
  for (int i = 0; i < 10; ++i) {
    const CHANNEL& c = base.channel[i];
    if (c.enabled && c.diameter > 0.0 && c.angle != 0.0) todo.push_back(i);
  }
  // Every channel is made from the record alone, into its own slot: the jobs make one each,
  // in meshes taken on this thread so that the arrays kept from the last model serve again.
  std::vector<CTriangleMesh*> meshes(todo.size(), nullptr);
  // All meshes are taken on this thread before any job starts.
  for (CTriangleMesh*& m : meshes) m = mb_NewMesh();
  // What a job leaves of its mesh (all of it when it never began) goes back to this thread's
  // kept arrays, also when a job fails.
  std::vector<CTriangleMesh*> left = meshes;
  // Runs on return and on a thrown exception, handing every mesh still in left back to this
  // thread's pool.
  struct GiveBack {
    std::vector<CTriangleMesh*>& left;
    ~GiveBack() {
      for (CTriangleMesh* m : left) (void)mb_Release(m);
    }
  } giveBack{left};
  jobs_RunTasks(static_cast<int>(std::thread::hardware_concurrency()), todo.size(), [&](size_t t) {
    // Cleared before providing: from here the mesh either ends up in the channel entry or comes
    // back through mb_Unprovided, so it must not also be released from left.
    left[t] = nullptr;
    mb_Provide(meshes[t]);
    try {
      std::vector<SPINE> spine;
      ch_MakeChannelSpineTable(base, base.channel[todo[t]], spine);
      ch_MakeChannelSurface(todo[t], base, milling.stepOver, milling.toolRadius, spine);
    } catch (...) {
      // A job that throws still returns its unused mesh before the exception propagates.
      left[t] = mb_Unprovided();
      throw;
    }
    left[t] = mb_Unprovided();
  });
}

bool CPrebenchModel::MakeSurface() {
  // Entries disabled since the last build lose their old mesh here.
  for (CHANNEL& c : base.channel) c.mesh = mb_Release(c.mesh);
  // Channel sections are four outlet diameters wide; the dead end overwrites this with its own
  // diameter.
  base.sectionWidth = 4.0 * base.outletDiameter;
  if (base.type != BT_DeadEnd) {
    MakeChannels();
  } else if (ch_MakeDeadEndSurface(base, milling.stepOver, milling.toolRadius)) {
    return true;
  }
  // Chord tolerance is 1 in record units (millimetres). On true the cylinder is null, so the
  // return must come before the cylinder is read.
  if (b_MakeBase(base, 1.0)) return true;

  // An empty block (no segments) has no lowest point; it is left where it is.
  double dz = 0.0;
  // Lifts the block so its lowest point is at 0: a bottom at -250 gives dz = 250. Every mesh moves
  // by the same amount so they stay aligned.
  if (!base.cylinder->vertices.empty()) dz = -base.cylinder->bbMin.z;
  Place(base.cylinder, dz);
  Place(base.surface, dz);
  for (CHANNEL& c : base.channel) Place(c.mesh, dz);
  // The box is computed after placement, from the moved meshes.
  bf_CalcMinMax(base);
  return false;
}

MODEL_REBUILD CPrebenchModel::InputChanged(PREBENCH_INPUT* input) {
  if (input != nullptr) {
    // A plain channel has no apex: the form checks "Conical base" for it before reading.
    if (base.type == BT_Channel) {
      input->rbCone = true;
      input->rbRoofTop = false;
    }
    GetData(*input);
  }
  // Skipped leaves the existing meshes as they are.
  if (!CanRebuild()) return MODEL_REBUILD::Skipped;
  return MakeSurface() ? MODEL_REBUILD::Failed : MODEL_REBUILD::Rebuilt;
}

size_t CPrebenchModel::FaceCount() const {
  size_t n = 0;
  if (base.surface) n += base.surface->faces.size();
  if (base.cylinder) n += base.cylinder->faces.size();
  for (const CHANNEL& c : base.channel)
    if (c.mesh) n += c.mesh->faces.size();
  return n;
}
