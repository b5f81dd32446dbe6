/*
 * Exercises mill_Calculate and the bf_ helpers it builds on. mill_Calculate fills a
 * CMillingResults with the main path and the perimeter paths and, when the part is taller than the
 * block, with per-layer copies of the model and their paths. The fixture rebuilds a CPrebenchModel
 * and resets the global cnc settings around each test. It passes MILL_HOOKS whose compensate hook
 * stands for the surface compensation with a height field or a failure, while redraw only counts
 * calls. mill_Calculate returns false on success and true on failure or while a calculation is
 * already running. It writes adjusted settings back into the BASE it is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/BasePaths.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "core/RecorderFrontEnd.h"
#include "model/PrebenchModel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stands in for the compensation: a smooth height field over the whole part, so that the
// layer operations see a path that climbs and falls through every layer.
bool FakeCompensate(BASE& b, const std::string&, std::vector<DCRV3>& path) {
  // Heights run from 0 to b.max.z, highest at the origin and falling off with x and y, so the path
  // crosses every layer; false reports success.
  for (DCRV3& p : path) {
    p.z = b.max.z * (0.5 + 0.5 * std::cos(p.x / 60.0) * std::cos(p.y / 45.0));
  }
  return false;
}

// Empties the path and reports failure.
bool FailingCompensate(BASE&, const std::string&, std::vector<DCRV3>& path) {
  path.clear();
  return true;
}

int Count(const std::vector<DCRV3>& p, uint8_t bit) {
  int n = 0;
  for (const auto& q : p) n += (q.flag & bit) ? 1 : 0;
  return n;
}

class MillPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests change the global cnc (cuttingLength, stepOver), so resetting it in both SetUp and
    // TearDown keeps one test's change out of the next.
    cnc.Default();
    model = std::make_unique<CPrebenchModel>();
  }
  void TearDown() override { cnc.Default(); }
  // Sets the type and enables the first channels in order with the given angles, then requires the
  // model to rebuild from them.
  BASE& Build(int type, std::initializer_list<double> angles) {
    BASE& b = model->base;
    b.type = type;
    int i = 0;
    for (double a : angles) {
      b.channel[i].enabled = 1;
      b.channel[i].angle = a;
      ++i;
    }
    EXPECT_EQ(model->InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
    return b;
  }
  MILL_HOOKS Hooks(MillCompensate c = FakeCompensate) {
    MILL_HOOKS h;
    h.compensate = std::move(c);
    // Counts redraw calls; the single-block test expects at least two.
    h.redraw = [this] { ++redraws; };
    return h;
  }
  std::unique_ptr<CPrebenchModel> model;
  RecorderFrontEnd fe;
  int redraws = 0;
};

}  // namespace

TEST(MillPlanLayers, SpanTable) {
  using Spans = std::vector<std::pair<double, double>>;
  // 300 over blocks of 120: whole blocks are stacked from the top, and the 60 left over becomes
  // the lowest, thinnest layer.
  EXPECT_EQ(mill_LayerSpans(300, 120), (Spans{{0, 60}, {60, 180}, {180, 300}}));
  EXPECT_EQ(mill_LayerSpans(120, 120), (Spans{{0, 120}}));
  // A part no taller than the block is a single span, whatever its height.
  EXPECT_EQ(mill_LayerSpans(100, 120), (Spans{{0, 100}}));
  EXPECT_EQ(mill_LayerSpans(240, 120), (Spans{{0, 120}, {120, 240}}));
  // A block thickness of 0 gives no spans at all.
  EXPECT_TRUE(mill_LayerSpans(100, 0).empty());
}

TEST_F(MillPlanTest, PartThatFitsOneBlockGivesMainAndPerimeterPaths) {
  BASE& b = Build(BT_Junction, {90, 270});
  b.blockThickness = b.max.z;  // Zmax - T = 0: no layers
  CMillingResults r;
  EXPECT_FALSE(mill_Calculate(r, b, true, Hooks()));
  EXPECT_FALSE(r.calculating);
  EXPECT_FALSE(r.mainPath.empty());
  EXPECT_TRUE(r.layerPaths.empty());
  EXPECT_TRUE(r.layerBases.empty());
  ASSERT_FALSE(r.perimeterPath.empty());
  ASSERT_FALSE(r.perimeterLastPath.empty());
  // R is the part radius plus the tool radius, the circle named in the comment below.
  const double R = b.radius + cnc.toolRadius;
  // Every chord stays outside the circle where the ball touches the wall, its points no
  // further out than the chord tolerance.
  for (size_t i = 0; i < r.perimeterPath.size(); ++i) {
    const DCRV3& p = r.perimeterPath[i];
    EXPECT_GE(std::hypot(p.x, p.y), R - 1e-9);
    EXPECT_LE(std::hypot(p.x, p.y), R + 0.1 + 1e-9);
    if (i > 0) {
      const DCRV3& q = r.perimeterPath[i - 1];
      EXPECT_GE(std::hypot(0.5 * (p.x + q.x), 0.5 * (p.y + q.y)), R - 1e-9) << i;
    }
    // Perimeter heights stay between one step down and the block's top, while the last perimeter
    // pass ends at the table, z 0.
    EXPECT_GE(p.z, cnc.stepDown - 1e-9);
    EXPECT_LE(p.z, b.blockThickness + 1e-9);
  }
  EXPECT_EQ(r.perimeterLastPath.back().z, 0.0);
  // The spiral starts one step over inside the tool's outer reach.
  EXPECT_NEAR(r.mainPath.front().x, R - cnc.stepOver, 1e-9);
  EXPECT_GE(redraws, 2);
}

TEST_F(MillPlanTest, TallPartIsSplitIntoLayersThinnestLowest) {
  BASE& b = Build(BT_Junction, {90, 270});
  // zMax = 2.5 T leaves a half layer at the bottom with two full ones above it, as the span table
  // gives.
  const double zMax = b.max.z, T = zMax / 2.5;
  b.blockThickness = T;
  CMillingResults r;
  EXPECT_FALSE(mill_Calculate(r, b, false, Hooks()));
  ASSERT_EQ(r.layerThickness.size(), 3u);
  EXPECT_NEAR(r.layerThickness[0], 0.5 * T, 1e-9);
  EXPECT_NEAR(r.layerThickness[1], T, 1e-9);
  EXPECT_NEAR(r.layerThickness[2], T, 1e-9);
  ASSERT_EQ(r.layerBases.size(), 3u);
  ASSERT_EQ(r.layerPaths.size(), 3u);
  ASSERT_EQ(r.perimeterLayerPaths.size(), 3u);
  ASSERT_EQ(r.perimeterLastLayerPaths.size(), 3u);
  double bottom = 0.0;
  for (size_t j = 0; j < 3; ++j) {
    const double t = r.layerThickness[j];
    // Each layer copy owns its meshes and stands no higher than its layer.
    const BASE& lb = r.layerBases[j];
    ASSERT_NE(lb.surface, nullptr);
    EXPECT_NE(lb.surface, b.surface);
    EXPECT_LE(lb.max.z, t + 1e-6) << j;
    EXPECT_LE(lb.surface->bbMax.z, t + 1e-6) << j;
    // The layer path lies inside the layer, relative to its underside ...
    ASSERT_FALSE(r.layerPaths[j].empty()) << j;
    // Each layer path begins with a CRV_SUBCRV point, a separate move into the layer.
    EXPECT_EQ(r.layerPaths[j].front().flag & CRV_SUBCRV, CRV_SUBCRV);
    for (const auto& p : r.layerPaths[j]) {
      EXPECT_GE(p.z, -1e-9);
      EXPECT_LE(p.z, t + 1e-9);
    }
    // ... and holds every point of the full path that lies strictly inside the layer.
    size_t checked = 0;
    // Every 37th point is sampled to keep the search short, and points on a layer boundary are
    // skipped by the strict comparison.
    for (size_t k = 0; k < r.mainPath.size(); k += 37) {
      const DCRV3& p = r.mainPath[k];
      if (!(p.z > bottom && p.z < bottom + t)) continue;
      bool found = false;
      for (const auto& q : r.layerPaths[j]) {
        // x and y must match exactly; z is compared after shifting by the layer's bottom.
        if (q.x == p.x && q.y == p.y && std::fabs(q.z - (p.z - bottom)) < 1e-9) {
          found = true;
          break;
        }
      }
      EXPECT_TRUE(found) << "layer " << j << " point " << k;
      ++checked;
    }
    EXPECT_GT(checked, 0u);
    // bottom becomes the underside of the next layer.
    bottom += t;
  }
  // The lowest layer is milled round its full circle.
  const auto& p0 = r.perimeterLayerPaths[0];
  ASSERT_FALSE(p0.empty());
  // atan2 ranges over (-π, π], so a full circle shows angles near both ends.
  double minAngle = 10, maxAngle = -10;
  for (const auto& p : p0) {
    minAngle = std::min(minAngle, std::atan2(p.y, p.x));
    maxAngle = std::max(maxAngle, std::atan2(p.y, p.x));
  }
  EXPECT_LT(minAngle, -kPi + 0.1);
  EXPECT_GT(maxAngle, kPi - 0.1);
}

TEST_F(MillPlanTest, ChannelPrebenchIsAlwaysLayeredAndKeepsOffTheTable) {
  BASE& b = Build(BT_Channel, {180});
  // Thickness is the cutting length or 10 above the part, whichever is smaller, so the part is
  // always a single layer here.
  b.blockThickness = std::min(cnc.cuttingLength, b.max.z + 10.0);
  CMillingResults r;
  EXPECT_FALSE(
      mill_Calculate(r, b, false, Hooks([](BASE& bb, const std::string&, std::vector<DCRV3>& p) {
                       // Dips to the table in places.
                       for (auto& q : p) q.z = std::max(0.0, bb.max.z * std::cos(q.x / 30.0));
                       return false;
                     })));
  ASSERT_EQ(r.layerPaths.size(), 1u);
  ASSERT_FALSE(r.layerPaths[0].empty());
  // Even where the compensated path reaches the table, the layer path stays at least 1.0 above it.
  for (const auto& p : r.layerPaths[0]) EXPECT_GE(p.z, 1.0);
  // A channel prebench gets no final perimeter pass.
  EXPECT_TRUE(r.perimeterLastPath.empty());
  ASSERT_EQ(r.perimeterLayerPaths.size(), 1u);
}

TEST_F(MillPlanTest, BlockThicknessAboveCuttingLengthIsReducedAndStored) {
  BASE& b = Build(BT_Junction, {90});
  const double zMax = b.max.z;
  // With cuttingLength = zMax / 3.5 and a requested zMax / 2, the thickness is cut to
  // cuttingLength, and zMax splits as 0.5, 1, 1, 1 times it: four layers.
  cnc.cuttingLength = zMax / 3.5;
  b.blockThickness = zMax / 2.0;
  CMillingResults r;
  mill_Calculate(r, b, false, Hooks());
  EXPECT_DOUBLE_EQ(b.blockThickness, cnc.cuttingLength);
  ASSERT_EQ(r.layerThickness.size(), 4u);
  EXPECT_NEAR(r.layerThickness[3], cnc.cuttingLength, 1e-9);
}

TEST_F(MillPlanTest, ScallopSizesFollowTheToolUnlessCustom) {
  BASE& b = Build(BT_Junction, {90, 270});
  b.blockThickness = b.max.z;
  // Without customScallops these values are replaced by mill_Calculate's own sizes, as the next
  // lines check.
  b.scallopU = b.scallopV = 1.0;
  CMillingResults r;
  mill_Calculate(r, b, true, Hooks());
  EXPECT_TRUE(b.scallops);
  EXPECT_NEAR(b.scallopU, 177.8, 1e-9);
  EXPECT_NEAR(b.scallopV, 88.9, 1e-9);
  const size_t withScallops = r.mainPath.size();
  // With customScallops set, the given values are kept.
  b.customScallops = 1;
  b.scallopU = 50;
  b.scallopV = 20;
  mill_Calculate(r, b, true, Hooks());
  EXPECT_EQ(b.scallopU, 50);
  // Without scallops the main path loses the scallop passes and gets shorter; each call overwrites
  // r.
  mill_Calculate(r, b, false, Hooks());
  EXPECT_FALSE(b.scallops);
  EXPECT_LT(r.mainPath.size(), withScallops);
}

TEST_F(MillPlanTest, FailedCompensationStillGivesPerimetersAndEmptyLayers) {
  BASE& b = Build(BT_Junction, {90});
  b.blockThickness = b.max.z / 2.5;
  CMillingResults r;
  // The compensation failure makes the call return true. The main path and all three layer paths
  // stay empty, while perimeters are still made and the calculating flag is cleared.
  EXPECT_TRUE(mill_Calculate(r, b, false, Hooks(FailingCompensate)));
  EXPECT_TRUE(r.mainPath.empty());
  ASSERT_EQ(r.layerPaths.size(), 3u);
  for (const auto& l : r.layerPaths) EXPECT_TRUE(l.empty());
  EXPECT_FALSE(r.perimeterLayerPaths[0].empty());
  EXPECT_FALSE(r.calculating);
}

TEST_F(MillPlanTest, NoSecondCalculationWhileOneRuns) {
  BASE& b = Build(BT_Junction, {90});
  CMillingResults r;
  // A calculation marked as running makes the call return true at once: the hook is not called,
  // and the old results and the flag are left as they were.
  r.calculating = true;
  r.mainPath = {{1, 2, 3, CRV_SUBCRV}};
  bool called = false;
  EXPECT_TRUE(
      mill_Calculate(r, b, false, Hooks([&](BASE&, const std::string&, std::vector<DCRV3>&) {
                       called = true;
                       return false;
                     })));
  EXPECT_FALSE(called);
  EXPECT_EQ(r.mainPath.size(), 1u);
  EXPECT_TRUE(r.calculating);
}

TEST_F(MillPlanTest, SpiralThatDoesNotFitSkipsTheCompensation) {
  BASE& b = Build(BT_Junction, {90});
  b.blockThickness = b.max.z;
  // A step over of 400 is too wide for the spiral, which reports the message and gives no path;
  // the compensation is then skipped but the perimeter is still made.
  cnc.stepOver = 400.0;
  CMillingResults r;
  bool called = false;
  mill_Calculate(r, b, true, Hooks([&](BASE&, const std::string&, std::vector<DCRV3>&) {
                   called = true;
                   return false;
                 }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(r.mainPath.empty());
  EXPECT_EQ(fe.BoxTexts(),
            std::vector<std::string>{"Spiral path: Step across too big for this area"});
  EXPECT_FALSE(r.perimeterPath.empty());
}

TEST_F(MillPlanTest, ScallopAreaCountFollowsTheGapsBetweenChannels) {
  // Channel angles in degrees, with the scallop area count that each layout gives.
  struct Case {
    std::vector<double> angles;
    int areas;
  } cases[] = {{{30, 150}, 4}, {{30, 100}, 2}, {{120}, 2}, {{30, 100, 300}, 4}};
  for (const auto& c : cases) {
    // A fresh model per case starts from its defaults; Build is not used, so the type is left as
    // the model sets it.
    model = std::make_unique<CPrebenchModel>();
    BASE& b = model->base;
    for (size_t i = 0; i < c.angles.size(); ++i) {
      b.channel[i].enabled = 1;
      b.channel[i].angle = c.angles[i];
    }
    ASSERT_EQ(model->InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
    std::vector<DCRV3> path;
    bf_FindScallopAreas(b, path);
    EXPECT_EQ(Count(path, CRV_SUBCRV), c.areas)
        << c.angles.size() << " channels from " << c.angles[0];
    // Each area is a zigzag of passes V long, U / stepOver steps along the channel.
    const int n = static_cast<int>(b.scallopU / cnc.stepOver);
    ASSERT_EQ(path.size(), static_cast<size_t>(c.areas * 2 * (n + 1)));
    for (size_t k = 0; k + 1 < path.size(); k += 2) {
      EXPECT_NEAR(std::hypot(path[k + 1].x - path[k].x, path[k + 1].y - path[k].y), b.scallopV,
                  1e-9);
      // Scallop points all lie at the fixed height 500.
      EXPECT_EQ(path[k].z, 500.0);
    }
  }
}

TEST_F(MillPlanTest, DeadEndPerimeterHasOnlyTheOutletArcs) {
  BASE& b = Build(BT_DeadEnd, {});
  ASSERT_NE(b.channel[0].mesh, nullptr);
  std::vector<DCRV3> path;
  // The last number is added to the part radius in R below, and the second number less the first
  // gives the length w.
  bf_CalcPerimeter(b, 25.4, 120.0, 25.4, 12.7, path);
  ASSERT_FALSE(path.empty());
  const double R = b.radius + 12.7;
  // h is half the outlet width, widened by the draft over w plus twice 12.7; alpha is the half
  // angle it spans at radius R.
  const double w = (120.0 - 25.4) - b.outletDiameter / 2;
  const double h = (2 * std::tan(b.draftAngle * kPi / 180) * w + b.outletDiameter + 2 * 12.7) / 2;
  const double alpha = std::atan(h / R);
  for (const auto& p : path) {
    EXPECT_NEAR(std::hypot(p.x, p.y), R, 1e-9);
    EXPECT_LE(std::fabs(std::atan2(p.y, p.x)), alpha + 1e-9);
  }
  // Its surface sits in channel 0's slot but has no scallops beside inlets.
  std::vector<DCRV3> areas{{1, 2, 3, 0}};
  // bf_FindScallopAreas empties the path it is given, so the dummy point goes, and a dead end adds
  // no areas.
  bf_FindScallopAreas(b, areas);
  EXPECT_TRUE(areas.empty());
  // A junction adds the arcs at its channels.
  model = std::make_unique<CPrebenchModel>();
  BASE& j = Build(BT_Junction, {90, 200});
  std::vector<DCRV3> withChannels;
  bf_CalcPerimeter(j, 25.4, 120.0, 25.4, 12.7, withChannels);
  // The junction's two channels bring the separate arcs up to three.
  EXPECT_EQ(Count(withChannels, CRV_SUBCRV), 3);
}

TEST_F(MillPlanTest, FlattenSkipsMissingMeshes) {
  BASE& b = Build(BT_Junction, {90});
  CMillingResults r;
  // copy starts out sharing b's mesh pointers. Its surface gets its own copy and the other meshes
  // are cleared, so flattening and releasing copy leave b's meshes alone.
  BASE copy = b;
  copy.surface = new CTriangleMesh();
  copy.surface->Merge(b.surface);
  copy.surface->CDUpdateVertexFaceList();
  copy.surface->CalcMinMax();
  copy.cylinder = nullptr;
  for (auto& c : copy.channel) c.mesh = nullptr;
  const double top = b.max.z - 20.0;
  // Cut to the span 10 to top, the result is shifted down so its highest point is no more than top
  // - 10.
  bf_FlatenMeshes(copy, 10.0, top);
  EXPECT_LE(copy.max.z, top - 10.0 + 1e-6);
  EXPECT_NEAR(copy.max.z, copy.surface->bbMax.z, 1e-12);
  // Releasing the meshes also clears the pointers.
  bf_ReleaseMeshes(copy);
  EXPECT_EQ(copy.surface, nullptr);
}

namespace {

// The record copied mesh by mesh as a whole and cut to [lo, hi] at once: the layer's meshes,
// boxes and face normals must be exactly these.
void ExpectPlainCut(const BASE& b, const BASE& layer, std::pair<double, double> span) {
  // copy first shares b's pointers; plain gives it its own copies, with bounds from CalcBounds,
  // for the layer meshes to be compared with.
  BASE copy = b;
  auto plain = [](const CTriangleMesh* src) -> CTriangleMesh* {
    if (!src) return nullptr;
    auto* m = new CTriangleMesh();
    m->Merge(src);
    m->CDUpdateVertexFaceList();
    m->CalcBounds();
    return m;
  };
  copy.surface = plain(b.surface);
  copy.cylinder = plain(b.cylinder);
  // Null meshes stay null, so a missing channel must be missing on both sides.
  for (size_t c = 0; c < BASE_CHANNELS; ++c) copy.channel[c].mesh = plain(b.channel[c].mesh);
  bf_FlatenMeshes(copy, span.first, span.second);
  auto same = [](const CTriangleMesh* want, const CTriangleMesh* got, const char* what) {
    ASSERT_EQ(want == nullptr, got == nullptr) << what;
    if (!want) return;
    ASSERT_EQ(want->vertices.size(), got->vertices.size()) << what;
    for (size_t v = 0; v < want->vertices.size(); ++v)
      ASSERT_EQ(want->vertices[v].pos, got->vertices[v].pos) << what << " vertex " << v;
    ASSERT_EQ(want->faces.size(), got->faces.size()) << what;
    for (size_t f = 0; f < want->faces.size(); ++f) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(want->faces[f].v[k], got->faces[f].v[k]) << what;
      ASSERT_EQ(want->faceNormals[f], got->faceNormals[f]) << what << " normal " << f;
    }
    EXPECT_EQ(want->bbMin, got->bbMin) << what;
    EXPECT_EQ(want->bbMax, got->bbMax) << what;
    // The mesh's 4×4 matrix must match in all 16 entries.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(want->matrix[k], got->matrix[k]) << what;
  };
  same(copy.surface, layer.surface, "surface");
  same(copy.cylinder, layer.cylinder, "cylinder");
  for (size_t c = 0; c < BASE_CHANNELS; ++c)
    same(copy.channel[c].mesh, layer.channel[c].mesh, "channel");
  EXPECT_EQ(copy.min.x, layer.min.x);
  EXPECT_EQ(copy.min.z, layer.min.z);
  EXPECT_EQ(copy.max.y, layer.max.y);
  EXPECT_EQ(copy.max.z, layer.max.z);
  bf_ReleaseMeshes(copy);
}

// The layer copies are made and cut by several threads; whatever their number, each copy
// holds the same meshes, mesh for mesh, as a plain copy of the record cut to its layer.
TEST_F(MillPlanTest, ParallelLayerCopiesDoNotDependOnTheJobCount) {
  BASE& b = Build(BT_Junction, {90, 180, 270});
  // zMax = 2.5 × blockThickness gives three layers.
  b.blockThickness = b.max.z / 2.5;
  auto meshes = [](const BASE& layer) {
    std::vector<const CTriangleMesh*> m = {layer.surface, layer.cylinder};
    for (const CHANNEL& c : layer.channel) m.push_back(c.mesh);
    return m;
  };
  // Holds, for each layer and mesh, the vertex coordinates, face indices and z bounds from the
  // one-job run.
  std::vector<std::vector<std::vector<double>>> first;  // per layer, per mesh: the numbers
  // Rad_SetJobCount sets how many threads make and cut the layer copies.
  for (const int jobs : {1, 3}) {
    Rad_SetJobCount(jobs);
    CMillingResults r;
    ASSERT_FALSE(mill_Calculate(r, b, false, Hooks()));
    ASSERT_EQ(r.layerBases.size(), 3u);
    for (size_t j = 0; j < r.layerBases.size(); ++j) {
      const std::vector<const CTriangleMesh*> got = meshes(r.layerBases[j]);
      const std::vector<const CTriangleMesh*> source = meshes(b);
      if (jobs == 1) first.emplace_back();
      for (size_t s = 0; s < got.size(); ++s) {
        // Each layer has a mesh exactly where the record has one, and its own copy rather than the
        // record's pointer.
        ASSERT_EQ(got[s] == nullptr, source[s] == nullptr) << j << ", " << s;
        std::vector<double> numbers;
        if (got[s]) {
          EXPECT_NE(got[s], source[s]);
          for (const CVertex& v : got[s]->vertices)
            numbers.insert(numbers.end(), {v.pos.x, v.pos.y, v.pos.z});
          for (const CFace3& f : got[s]->faces)
            numbers.insert(numbers.end(), {double(f.v[0]), double(f.v[1]), double(f.v[2])});
          numbers.insert(numbers.end(), {got[s]->bbMin.z, got[s]->bbMax.z});
          ASSERT_EQ(got[s]->faceNormals.size(), got[s]->faces.size());
        }
        if (jobs == 1)
          first[j].push_back(std::move(numbers));
        else
          EXPECT_EQ(numbers, first[j][s]) << "layer " << j << ", mesh " << s;
      }
      // The one-job run is also checked against a plain copy cut to the same span from
      // mill_LayerSpans.
      if (jobs == 1)
        ExpectPlainCut(b, r.layerBases[j], mill_LayerSpans(b.max.z, b.blockThickness)[j]);
    }
  }
  // 0 hands the job count back to the setting for the tests that follow.
  Rad_SetJobCount(0);
}

}  // namespace
