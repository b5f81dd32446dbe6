/*
 * Drives CPrebenchModel through its record (BASE, reached as model.base) and its form
 * (PREBENCH_INPUT). SetData fills the form from the record, GetData reads it back with clamping
 * and unit conversion, and InputChanged rebuilds the block and channel meshes, answering Rebuilt,
 * Skipped or Failed. Each test sets record fields or form values, then calls InputChanged with
 * null to build the record as it stands, or with a form to read that first. It then checks mesh
 * pointers, face counts and bounding boxes. Message boxes are read from a RecorderFrontEnd created
 * inside the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "MeshCheck.h"
#include "core/RecorderFrontEnd.h"
#include "model/Channel.h"
#include "model/MeshBuild.h"
#include "model/PrebenchModel.h"
#include "model/Spine.h"
#include "tests/support/TestSupport.h"

using namespace meshcheck;

namespace {

// Used to turn degrees into radians for the apex angle and height checks.
constexpr double kPi = 3.14159265358979323846;

// A fresh model per test, so no mesh or record change carries over from one test to the next.
struct ModelFixture : ::testing::Test {
  CPrebenchModel model;
  // Alias for the record, so tests can write b.channel[i] where the model code reads model.base.
  BASE& b = model.base;
  // SetData(true) fills the form in millimetres, as the record holds them: a diameter of 1016
  // reads back as radius 508. SetData(false), used by some tests, gives display units instead.
  PREBENCH_INPUT Form() { return model.SetData(true); }
};

// Checks all three axes against the model's box, unlike ExpectPlainFinishedTriangleList, which
// checks only x and z against the mesh's own box. A null mesh passes, so disabled channels can be
// handed in unchecked.
void ExpectBoxEncloses(const BASE& b, const CTriangleMesh* m) {
  if (m == nullptr) return;
  for (const CVertex& v : m->vertices) {
    EXPECT_GE(v.pos.x, b.min.x);
    EXPECT_GE(v.pos.y, b.min.y);
    EXPECT_GE(v.pos.z, b.min.z);
    EXPECT_LE(v.pos.x, b.max.x);
    EXPECT_LE(v.pos.y, b.max.y);
    EXPECT_LE(v.pos.z, b.max.z);
  }
}

}  // namespace

// With no channel enabled, only the two block meshes exist.
TEST_F(ModelFixture, DefaultRecordBuildsBlockOnlyWithBottomAtZeroAndTightBox) {
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  ASSERT_NE(b.surface, nullptr);
  ASSERT_NE(b.cylinder, nullptr);
  for (const CHANNEL& c : b.channel) EXPECT_EQ(c.mesh, nullptr);
  double lowest = std::numeric_limits<double>::max();
  // The lowest cylinder vertex must be exactly zero, not merely near it. The model's box minimum,
  // checked below, is allowed a small tolerance.
  for (const CVertex& v : b.cylinder->vertices) lowest = std::min(lowest, v.pos.z);
  EXPECT_EQ(lowest, 0.0);
  EXPECT_EQ(b.cylinder->bbMin.z, 0.0);
  EXPECT_NEAR(b.min.z, 0.0, 1e-12);
  // Entered by height: the rim at 25.4 and the apex 101.6 above it, whatever angle is stored.
  EXPECT_NEAR(b.max.z, 25.4 + 101.6, 1e-9);
  // A base diameter of 1016 gives a radius of 508, so the box spans -508 to 508 in x.
  EXPECT_NEAR(b.min.x, -508, 1e-9);
  EXPECT_NEAR(b.max.x, 508, 1e-9);
  // In the default record the section width is four times 254, which is 1016, the same as the base
  // diameter.
  EXPECT_EQ(b.sectionWidth, 4 * 254.0);
}

TEST_F(ModelFixture, EightInletJunctionPlacesEveryMeshTogether) {
  // Only the first eight channels are enabled; channels 8 and 9 must stay without meshes.
  for (int i = 0; i < 8; ++i) b.channel[i].enabled = 1;
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  // The two block meshes together give 400 faces, as the steep-draft test also shows, and each of
  // the eight channels adds 10400.
  EXPECT_EQ(model.FaceCount(), 100u + 300u + 8 * 10400u);
  // Channel 0 at 90 degrees ends at the outlet with its arc top at the outlet pipe top,
  // 0.5 D above the outlet axis, which sits 0.5 D + height above the block bottom.
  const CTriangleMesh& ch = *b.channel[0].mesh;
  ExpectPlainFinishedTriangleList(ch);
  // With 0.5 D = 127 and a height of 25.4, the outlet axis sits at 127 + 25.4 and the pipe top 127
  // above it, which gives 279.4.
  EXPECT_NEAR(ch.bbMax.z, 127 + 127 + 25.4, 1e-6);
  for (int i = 0; i < 10; ++i) ExpectBoxEncloses(b, b.channel[i].mesh);
  ExpectBoxEncloses(b, b.surface);
  ExpectBoxEncloses(b, b.cylinder);
  EXPECT_NEAR(b.cylinder->bbMin.z, 0.0, 1e-12);
  for (int i = 8; i < 10; ++i) EXPECT_EQ(b.channel[i].mesh, nullptr);
}

// The channels are made side by side; each must come out as when made alone, in place, and a
// rebuild must use the arrays the last model kept instead of fresh memory.
TEST_F(ModelFixture, ChannelsMadeInParallelEqualEachMadeAloneAndReuseTheKeptArrays) {
  for (int i = 0; i < 8; ++i) b.channel[i].enabled = 1;
  // An angle of exactly zero makes the model skip channel 5 while the seven channels around it are
  // built.
  b.channel[5].angle = 0;  // skipped, among the others
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  std::set<const void*> kept;
  auto keep = [&kept](const CTriangleMesh* m) {
    // Both array addresses of every built mesh go into one set, so the check below accepts a
    // rebuilt mesh that took over any kept array, not only its own.
    if (m) kept.insert({m->vertices.data(), m->faces.data()});
  };
  keep(b.surface);
  keep(b.cylinder);
  for (const CHANNEL& c : b.channel) keep(c.mesh);

  // Any record change will do; this one only has to force a real rebuild.
  b.channel[2].diameter += 10.0;  // a change to rebuild for
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  EXPECT_EQ(b.channel[5].mesh, nullptr);
  for (int i = 0; i < 10; ++i) {
    const CTriangleMesh* got = b.channel[i].mesh;
    // Channels 8 and 9 are disabled and channel 5 is skipped, so none of them has a mesh to
    // compare.
    if (i >= 8 || i == 5) continue;
    ASSERT_NE(got, nullptr) << i;
    EXPECT_TRUE(kept.count(got->vertices.data()) && kept.count(got->faces.data())) << i;
    // Made alone from the same record, and placed as the model places it.
    BASE alone = b;
    // The copy carries the model's mesh pointers. Clearing them makes the mesh that want takes
    // ownership of the one made here, so the unique_ptr never frees a model mesh.
    for (CHANNEL& c : alone.channel) c.mesh = nullptr;
    std::vector<SPINE> spine;
    ch_MakeChannelSpineTable(alone, alone.channel[i], spine);
    // The channel builders return false on success, so a true here means channel i could not be
    // made alone.
    ASSERT_FALSE(ch_MakeChannelSurface(i, alone, 0.0, 0.0, spine)) << i;
    std::unique_ptr<CTriangleMesh> want(alone.channel[i].mesh);
    // Only the z placement differs between the two builds. Shifting want by the difference in the
    // first vertex's z lines the meshes up, and the loop below then compares only x and y.
    want->Move(CVec3(0.0, 0.0, got->vertices[0].pos.z - want->vertices[0].pos.z));
    want->ApplyTransformation();
    ASSERT_EQ(got->vertices.size(), want->vertices.size()) << i;
    ASSERT_EQ(got->faces.size(), want->faces.size()) << i;
    size_t differ = 0;
    for (size_t v = 0; v < got->vertices.size(); ++v) {
      const CVec3 &p = got->vertices[v].pos, &q = want->vertices[v].pos;
      differ += !(p.x == q.x && p.y == q.y);
    }
    for (size_t f = 0; f < got->faces.size(); ++f)
      for (int c = 0; c < 3; ++c) differ += got->faces[f].v[c] != want->faces[f].v[c];
    EXPECT_EQ(differ, 0u) << i;
  }
}

TEST_F(ModelFixture, ChannelAtExactlyZeroDegreesIsSkipped) {
  // Channel 2 is built only when both its angle and its diameter are non-zero. An angle of 0.001
  // already counts as non-zero.
  b.channel[2].enabled = 1;
  b.channel[2].angle = 0;
  model.InputChanged(nullptr);
  EXPECT_EQ(b.channel[2].mesh, nullptr);
  b.channel[2].angle = 0.001;
  model.InputChanged(nullptr);
  EXPECT_NE(b.channel[2].mesh, nullptr);
  b.channel[2].diameter = 0;
  model.InputChanged(nullptr);
  EXPECT_EQ(b.channel[2].mesh, nullptr);
}

TEST_F(ModelFixture, PercentagesAreClampedAndCoupled) {
  // Each case gives the inlet and outlet percentages read from the form and the values the record
  // must end with.
  const struct {
    double in, out, wantIn, wantOut;
  } cases[] = {{30, 100, 100, 100}, {100, 15, 100, 100}, {-5, 250, 100, 100},
               {-5, 20, 0, 20},     {40, -1, 40, 0},     {NAN, 20, 0, 20}};
  for (const auto& k : cases) {
    PREBENCH_INPUT in = Form();
    in.inletPct = k.in;
    in.outletPct = k.out;
    model.GetData(in);
    EXPECT_EQ(b.inletPct, k.wantIn) << k.in << " " << k.out;
    EXPECT_EQ(b.outletPct, k.wantOut) << k.in << " " << k.out;
  }
}

TEST_F(ModelFixture, ApexAngleAndHeightStayConsistent) {
  PREBENCH_INPUT in = Form();
  // A diameter of 1016 gives radius 508, so the apex height is tan(angle) × 508. For 11.3 degrees
  // that is about 101.5.
  in.baseDiameter = 1016;
  in.apexByAngle = true;
  in.angleOrHeight = 11.3;
  model.GetData(in);
  EXPECT_NEAR(b.apexHeight, std::tan(11.3 / 180 * kPi) * 508, 1e-12);
  EXPECT_NEAR(b.apexHeight, 101.5, 0.05);
  in.apexByAngle = false;
  // Going the other way, a height of 101.6 gives atan(101.6 / 508), about 11.31 degrees, and that
  // angle must reproduce the height exactly.
  in.angleOrHeight = 101.6;
  model.GetData(in);
  EXPECT_NEAR(b.apexAngle, 11.31, 0.005);
  EXPECT_NEAR(std::tan(b.apexAngle / 180 * kPi) * b.radius, 101.6, 1e-9);
}

TEST_F(ModelFixture, LengthsAreReadInDisplayUnits) {
  // In display units the default diameter of 1016 mm shows as 40.
  PREBENCH_INPUT in = model.SetData(false);
  EXPECT_NEAR(in.baseDiameter, 40, 1e-12);
  // A diameter of 30 display units is 762 mm, so the radius is 381. A drop of 1 becomes 25.4.
  // Angles are not scaled.
  in.baseDiameter = 30;
  in.inlet[3].drop = 1;
  in.inlet[3].angle = 45;
  model.GetData(in);
  EXPECT_DOUBLE_EQ(b.radius, 381);
  EXPECT_DOUBLE_EQ(b.channel[3].drop, 25.4);
  EXPECT_EQ(b.channel[3].angle, 45.0);
}

TEST_F(ModelFixture, ChannelTypeTakesTheLastCheckedButton) {
  PREBENCH_INPUT in = Form();
  // With no button checked, the record keeps its channel type.
  in.rbFull = in.rbHalf = in.rbThreeQuarter = in.rbHeight = false;
  b.channelType = CT_Half;
  model.GetData(in);
  EXPECT_EQ(b.channelType, CT_Half);
  // With several buttons checked, ThreeQuarter wins over Full, and Height wins over both.
  in.rbFull = true;
  in.rbThreeQuarter = true;
  model.GetData(in);
  EXPECT_EQ(b.channelType, CT_ThreeQuarter);
  in.rbHeight = true;
  model.GetData(in);
  EXPECT_EQ(b.channelType, CT_Height);
}

TEST_F(ModelFixture, BlockThicknessIsClampedToCuttingLengthWithMessage) {
  RecorderFrontEnd rec;
  model.milling.cuttingLength = 200;
  PREBENCH_INPUT in = Form();
  // A value of 150 mm is within the 200 mm cutting length, so it is kept and no box appears.
  in.blockThickness = 150;
  model.GetData(in);
  EXPECT_EQ(b.blockThickness, 150.0);
  EXPECT_TRUE(rec.boxes.empty());
  in = model.SetData(false);
  // Ten display units is 254 mm, which exceeds 200. The record is clamped to 200, the form value
  // is rewritten as 200 / 25.4, and exactly one message box is shown.
  in.blockThickness = 10;  // inches: 254 mm
  model.GetData(in);
  EXPECT_EQ(b.blockThickness, 200.0);
  EXPECT_DOUBLE_EQ(in.blockThickness, 200 / 25.4);
  ASSERT_EQ(rec.BoxTexts(), std::vector<std::string>{"Block thickness <= Cutting Length of tool"});
  EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  // Shown from the record: clamped silently.
  b.blockThickness = 500;
  in = Form();
  EXPECT_EQ(in.blockThickness, 200.0);
  EXPECT_EQ(b.blockThickness, 200.0);
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST_F(ModelFixture, SizeGuardKeepsTheOldModelBelow300mm) {
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  const CTriangleMesh* before = b.surface;
  PREBENCH_INPUT in = Form();
  // A diameter of 299 is below the guard, so InputChanged returns Skipped. The old surface and its
  // box, with max.x 508, stay in place.
  in.baseDiameter = 299;
  EXPECT_EQ(model.InputChanged(&in), MODEL_REBUILD::Skipped);
  EXPECT_EQ(b.surface, before);
  EXPECT_NEAR(b.max.x, 508, 1e-9);
  // At exactly 300 the model rebuilds, and the box now reaches x = 150, the new radius.
  in.baseDiameter = 300;
  EXPECT_EQ(model.InputChanged(&in), MODEL_REBUILD::Rebuilt);
  EXPECT_NEAR(b.max.x, 150, 1e-9);
}

TEST_F(ModelFixture, ValuesThatAreNoNumbersAreNotBuilt) {
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  const CTriangleMesh* before = b.surface;
  b.channel[1].enabled = 1;
  b.channel[1].drop = INFINITY;
  // b_NonFiniteField names the field that blocked the build, here the enabled channel's infinite
  // drop.
  EXPECT_EQ(b_NonFiniteField(b), "channel[1].drop");
  EXPECT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Skipped);
  EXPECT_EQ(b.surface, before);
  b.channel[1].enabled = 0;
  // A NaN in a block field also makes the build skip.
  b.radius = NAN;
  EXPECT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Skipped);
}

TEST_F(ModelFixture, DeadEndWithoutDiameterKeepsPreviousBlock) {
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  b.channel[0].enabled = 1;
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  const CTriangleMesh* surface = b.surface;
  const CVec3 min = b.min;
  // A dead end with zero diameter fails. The surface and box minimum from the last build are kept,
  // but every channel mesh is released.
  b.type = BT_DeadEnd;
  b.deadEndDiameter = 0;
  EXPECT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Failed);
  EXPECT_EQ(b.surface, surface);
  for (const CHANNEL& c : b.channel) EXPECT_EQ(c.mesh, nullptr);
  EXPECT_EQ(b.min, min);
  // With a diameter of 254 the dead end builds. Channel 0 has 2756 faces and the section width
  // follows the dead-end diameter rather than 1016.
  b.deadEndDiameter = 254;
  EXPECT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  EXPECT_EQ(b.channel[0].mesh->faces.size(), 2756u);
  EXPECT_EQ(b.sectionWidth, 254.0);
}

TEST_F(ModelFixture, UnknownBaseShapeStopsTheRebuild) {
  RecorderFrontEnd rec;
  // A base shape of 7 is none the model knows, so it fails with a message before any cylinder is
  // made.
  b.baseShape = 7;
  EXPECT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Failed);
  EXPECT_EQ(rec.BoxTexts(), std::vector<std::string>{"Unknown Base Type"});
  EXPECT_EQ(b.cylinder, nullptr);
}

TEST_F(ModelFixture, SteepDraftBuildsBlockWithoutChannels) {
  b.channel[0].enabled = 1;
  // A draft of 90 degrees leaves the channel unbuilt, like the cross-section test where a draft of
  // 90 fails. The block alone still builds with 400 faces, and ChannelsNotBuilt reports channel 0.
  b.draftAngle = 90;
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  EXPECT_EQ(b.channel[0].mesh, nullptr);
  EXPECT_EQ(model.FaceCount(), 400u);
  EXPECT_EQ(model.ChannelsNotBuilt(), std::vector<int>{0});
  // After a buildable draft the list of unbuilt channels is empty again.
  b.draftAngle = 5;
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  EXPECT_TRUE(model.ChannelsNotBuilt().empty());
}

TEST_F(ModelFixture, ReleaseMeshesClearsAllTwelvePointers) {
  // All ten channels are enabled, so every one of the twelve pointers (surface, cylinder and ten
  // channels) has a mesh before the release.
  for (int i = 0; i < 10; ++i) b.channel[i].enabled = 1;
  model.InputChanged(nullptr);
  EXPECT_NE(b.channel[7].mesh, nullptr);
  model.ReleaseMeshes();
  EXPECT_EQ(b.surface, nullptr);
  EXPECT_EQ(b.cylinder, nullptr);
  for (const CHANNEL& c : b.channel) EXPECT_EQ(c.mesh, nullptr);
}

TEST(MeshPlacement, OnePassPlacementEqualsMoveAndApply) {
  CPrebenchModel model;
  model.base.channel[1].enabled = 1;
  // The section width is set on the record directly, since no InputChanged runs here to set it.
  model.base.sectionWidth = 1016;
  std::vector<SPINE> spine;
  ch_MakeChannelSpineTable(model.base, model.base.channel[1], spine);
  ASSERT_FALSE(ch_MakeChannelSurface(1, model.base, 0, 0, spine));
  const CTriangleMesh& built = *model.base.channel[1].mesh;
  // Positive, zero and negative shifts must all give bitwise equal positions, normals, box and all
  // 16 matrix entries.
  for (double dz : {152.4, 0.0, -3.75}) {
    // This local b is a mesh and hides nothing in the fixture, because this test uses no fixture.
    CTriangleMesh a = built, b = built;
    a.Move(CVec3(0, 0, dz));
    a.ApplyTransformation();
    mb_PlaceZ(b, dz);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) ASSERT_EQ(a.vertices[i].pos, b.vertices[i].pos);
    for (size_t i = 0; i < a.faceNormals.size(); ++i) ASSERT_EQ(a.faceNormals[i], b.faceNormals[i]);
    EXPECT_EQ(a.bbMin, b.bbMin);
    EXPECT_EQ(a.bbMax, b.bbMax);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.matrix[i], b.matrix[i]);
  }
  // On a mesh without vertices both paths must leave the same box.
  CTriangleMesh empty, empty2;
  empty.ApplyTransformation();
  mb_PlaceZ(empty2, 5);
  EXPECT_EQ(empty.bbMin, empty2.bbMin);
  EXPECT_EQ(empty.bbMax, empty2.bbMax);
}

TEST_F(ModelFixture, ApexTrackShowsTheWholePositionDespiteRounding) {
  const struct {
    double pos;
    int track;
  } cases[] = {{0.29, 29}, {0.295, 29}, {0.57, 57}, {1.0, 100}, {0.0, 0}, {NAN, 0}, {3, 100}};
  for (const auto& k : cases) {
    b.apexPosition = k.pos;
    EXPECT_EQ(Form().apexTrack, k.track) << k.pos;
  }
}

TEST_F(ModelFixture, RulesForFieldByFieldEdits) {
  RecorderFrontEnd rec;
  model.milling.cuttingLength = 200;
  b.apexByAngle = false;
  b.apexAngle = 30;
  // A typed angle recomputes the height as tan(30°) × 508, but leaves the apexByAngle flag
  // unchanged.
  model.ApplyInputRules(CPrebenchModel::APEX_TYPED::Angle, false);
  EXPECT_NEAR(b.apexHeight, std::tan(30 * kPi / 180) * 508, 1e-9);
  EXPECT_FALSE(b.apexByAngle);
  b.apexHeight = 50;
  // A typed height of 50 recomputes the angle as atan(50 / 508) in degrees.
  model.ApplyInputRules(CPrebenchModel::APEX_TYPED::Height, false);
  EXPECT_NEAR(b.apexAngle, std::atan(50.0 / 508) * 180 / kPi, 1e-12);
  // Untyped: the thickness is clamped silently, as the form shows a record.
  b.blockThickness = 250;
  b.apexPosition = 0.333;
  // With nothing typed and no message asked for, the thickness of 250 is clamped to 200 without a
  // box, and the apex position is left as it is.
  model.ApplyInputRules(CPrebenchModel::APEX_TYPED::None, false);
  EXPECT_EQ(b.blockThickness, 200.0);
  EXPECT_EQ(b.apexPosition, 0.333);
  EXPECT_TRUE(rec.boxes.empty());
  b.blockThickness = 250;
  // The same clamp with the message flag set shows exactly one box.
  model.ApplyInputRules(CPrebenchModel::APEX_TYPED::None, true);
  EXPECT_EQ(b.blockThickness, 200.0);
  EXPECT_EQ(rec.BoxTexts(), std::vector<std::string>{"Block thickness <= Cutting Length of tool"});
}

TEST(ModelFiles, OpenReleasesTheMeshesAndNewResets) {
  testsupport::TempDir dir;
  CPrebenchModel model;
  model.base.radius = 600;
  // ch_SaveData returns false when the save succeeds. The file keeps the radius of 600.
  ASSERT_FALSE(ch_SaveData(model.base, dir.File("a.PRE")));
  // New resets the record to the default radius of 508.
  model.New();
  EXPECT_EQ(model.base.radius, 508.0);
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  // Opening a missing file returns true. It still releases the meshes and leaves the record at its
  // defaults.
  EXPECT_TRUE(model.Open(dir.File("missing.PRE")));
  EXPECT_EQ(model.base.surface, nullptr);
  EXPECT_EQ(model.base.radius, 508.0);
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  // A successful open returns false, releases the meshes and loads the saved radius. The next
  // build then spans x up to 600.
  EXPECT_FALSE(model.Open(dir.File("a.PRE")));
  EXPECT_EQ(model.base.surface, nullptr);
  EXPECT_EQ(model.base.radius, 600.0);
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  EXPECT_NEAR(model.base.max.x, 600, 1e-9);
}

TEST_F(ModelFixture, PlainChannelIsReadWithConicalBase) {
  // When a plain channel is read from the form, the rooftop shape becomes a cone, and the surface
  // is built with 100 faces.
  b.type = BT_Channel;
  b.baseShape = BS_RoofTop;
  PREBENCH_INPUT in = Form();
  ASSERT_EQ(model.InputChanged(&in), MODEL_REBUILD::Rebuilt);
  EXPECT_EQ(b.baseShape, BS_Cone);
  EXPECT_EQ(b.surface->faces.size(), 100u);
  // Without inputs the record is built as it stands.
  b.baseShape = BS_RoofTop;
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  EXPECT_EQ(b.surface->faces.size(), 400u);
}
