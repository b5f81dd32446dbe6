/*
 * Tests the Rad_ job layer, which splits a path's surface compensation over worker threads. It
 * also tests CalculateToolPath, which drives that layer with progress bars, status texts and the
 * ESC prompt through a recording front end. The direct sequence is Rad_Init with a mesh,
 * Rad_RunThreads with the path, waiting for Rad_ThreadsDone, checking Rad_ThreadsAllOK, joining
 * with Rad_ConcatenateThreads and ending with Rad_Term. The job count, the tool and the sampling
 * step live in shared globals that tests set and the fixture resets. The last tests check that
 * bf_PartFaces places faces exactly as the joined mesh from bf_ConcatenateMeshes does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "core/RecorderFrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "model/Base.h"

namespace {

using Tri = std::array<CVec3, 3>;

// Inserts three vertices per triangle, so shared corners are stored twice (the concatenation test
// counts six per plate), then builds the vertex-face list and the bounds.
std::unique_ptr<CTriangleMesh> MakeMesh(const std::vector<Tri>& tris) {
  auto m = std::make_unique<CTriangleMesh>();
  for (const Tri& t : tris) {
    const int a = m->InsertVertex(t[0]), b = m->InsertVertex(t[1]), c = m->InsertVertex(t[2]);
    m->AddFace(a, b, c);
  }
  m->CDUpdateVertexFaceList();
  m->CalcMinMax();
  return m;
}

// Square plate at height z over [-s, s]^2.
std::unique_ptr<CTriangleMesh> Plate(double s, double z) {
  // On a flat plate the ball's tip rests at z, the height the tests expect back.
  const CVec3 a(-s, -s, z), b(s, -s, z), c(s, s, z), d(-s, s, z);
  return MakeMesh({{a, b, c}, {a, c, d}});
}

// A roof with its ridge along Y at x = 0: z = 20 - 0.5 |x|.
std::unique_ptr<CTriangleMesh> Roof() {
  // Eaves at z 5 for x = ±30 and the ridge at z 20 give the slope 15 / 30 = 0.5.
  const CVec3 l0(-30, -30, 5), l1(-30, 30, 5), r0(30, -30, 5), r1(30, 30, 5), t0(0, -30, 20),
      t1(0, 30, 20);
  return MakeMesh({{l0, t0, t1}, {l0, t1, l1}, {t0, r0, r1}, {t0, r1, t1}});
}

// The roof turned over: a valley along Y at x = 0, z = 5 + 0.5 |x|. The ball rests on both
// flanks over the valley, and straight moves between its positions stay above them.
std::unique_ptr<CTriangleMesh> Valley() {
  const CVec3 l0(-30, -30, 20), l1(-30, 30, 20), r0(30, -30, 20), r1(30, 30, 20), t0(0, -30, 5),
      t1(0, 30, 5);
  return MakeMesh({{l0, t0, t1}, {l0, t1, l1}, {t0, r0, r1}, {t0, r1, t1}});
}

// Points 0.3 rad apart at z 0; the compensation sets z, and the tests compare x and y with the
// input.
std::vector<DCRV3> Arc(int n, double radius) {
  std::vector<DCRV3> p;
  for (int i = 0; i < n; ++i) {
    const double a = 0.3 * i;
    p.push_back({radius * std::cos(a), radius * std::sin(a), 0.0, 0});
  }
  return p;
}

// Polls every millisecond until all jobs have ended; results are joined only after this.
void WaitDone() {
  while (!Rad_ThreadsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Exact comparison, since the tests expect compensated points to keep their x and y bit for bit.
bool SameXY(const DCRV3& a, const DCRV3& b) { return a.x == b.x && a.y == b.y; }

class RadJobs : public ::testing::Test {
 protected:
  // Ball tool 'R' of radius 5 with no material left. stepAlong 100 and no data reduction let the
  // output match the input point for point unless a test changes them. A job count of 0 hands the
  // count back to the registry setting.
  void SetUp() override {
    cnc.Default();
    cnc.toolType = 'R';
    cnc.toolRadius = 5.0;
    cnc.materialLeft = 0.0;
    cnc.stepAlong = 100.0;  // no samples unless a test asks for them
    cnc.dataReduction = false;
    Rad_SetJobCount(0);
    // Clears any fault injection a test set up.
    Rad_TestFaults(-1, -1);
  }
  void TearDown() override {
    // Aborting first stops jobs that a failed test left running, before Rad_Term.
    Rad_AbortThreads();
    Rad_Term();
    Rad_SetJobCount(0);
    Rad_TestFaults(-1, -1);
    cnc.Default();
  }
  // Runs the jobs directly (no timer) and returns the joined result.
  std::vector<DCRV3> RunJobs(CTriangleMesh* mesh, const std::vector<DCRV3>& path) {
    EXPECT_FALSE(Rad_Init(mesh, 0.0, "Test"));
    EXPECT_FALSE(Rad_RunThreads(path));
    WaitDone();
    EXPECT_TRUE(Rad_ThreadsAllOK());
    std::vector<DCRV3> out;
    EXPECT_FALSE(Rad_ConcatenateThreads(out));
    return out;
  }
};

// Points in the path, jobs asked for, and jobs expected to start.
struct SplitCase {
  int points, jobs, started;
};

TEST_F(RadJobs, StartsOneJobPerWorkerAndJoinsEveryPointOnce) {
  // A path of n points has n - 1 moves, and no more jobs start than there are moves: 3 points into
  // 8 jobs gives 2, while 10 points into 4 gives 4.
  const SplitCase cases[] = {{10, 4, 4}, {3, 8, 2}, {2, 1, 1}, {9, 3, 3}};
  auto plate = Plate(60.0, 10.0);
  for (const SplitCase& c : cases) {
    Rad_SetJobCount(c.jobs);
    const std::vector<DCRV3> path = Arc(c.points, 20.0);
    ASSERT_FALSE(Rad_Init(plate.get(), 0.0, "Test"));
    ASSERT_FALSE(Rad_RunThreads(path));
    int n = 0;
    ASSERT_NE(Rad_Jobs(n), nullptr);
    EXPECT_EQ(n, c.started) << c.points << " into " << c.jobs;
    WaitDone();
    std::vector<DCRV3> joined;
    EXPECT_FALSE(Rad_ConcatenateThreads(joined));
    ASSERT_EQ(joined.size(), path.size());
    for (size_t k = 0; k < path.size(); ++k) {
      EXPECT_TRUE(SameXY(joined[k], path[k])) << k;
      EXPECT_NEAR(joined[k].z, 10.0, 1e-9);
    }
    EXPECT_EQ(joined[0].flag, CRV_SUBCRV);  // the path start is a separate move
    int left = 0;
    // Once joined, the jobs are gone and Rad_Jobs returns null.
    EXPECT_EQ(Rad_Jobs(left), nullptr);
    EXPECT_EQ(Rad_ThreadCount(), 0);
    Rad_Term();
  }
}

// Sampling, refinement and thinning see the whole path whatever the job count: the result is
// the same to the bit for 1 to 8 jobs, also where jobs would have met in a bend.
TEST_F(RadJobs, ResultDoesNotDependOnTheJobCount) {
  auto roof = Roof();
  cnc.stepAlong = 0.5;
  cnc.dataReduction = true;
  std::vector<DCRV3> path;
  // An outward spiral of 301 points over both roof flanks, starting at radius 4 and growing 0.08
  // per point, with a separate move at 120 and a mark at 200.
  for (int i = 0; i <= 300; ++i) {
    const double a = i * 0.05;
    path.push_back({(4.0 + 0.08 * i) * std::cos(a), (4.0 + 0.08 * i) * std::sin(a), 0.0, 0});
  }
  path[120].flag = CRV_SUBCRV;
  path[200].flag = CRV_MARK;
  std::vector<DCRV3> first;
  for (int jobs : {1, 2, 3, 4, 7, 8}) {
    Rad_SetJobCount(jobs);
    const std::vector<DCRV3> out = RunJobs(roof.get(), path);
    Rad_Term();
    // The one-job result is the reference; every later count must match it in each coordinate and
    // flag.
    if (first.empty()) {
      first = out;
      ASSERT_GT(first.size(), 50u);
      continue;
    }
    ASSERT_EQ(out.size(), first.size()) << jobs;
    for (size_t k = 0; k < out.size(); ++k) {
      EXPECT_EQ(out[k].x, first[k].x) << jobs << ":" << k;
      EXPECT_EQ(out[k].y, first[k].y) << jobs << ":" << k;
      EXPECT_EQ(out[k].z, first[k].z) << jobs << ":" << k;
      EXPECT_EQ(out[k].flag, first[k].flag) << jobs << ":" << k;
    }
  }
}

TEST_F(RadJobs, FewerThanTwoPointsStartsNothing) {
  auto plate = Plate(60.0, 10.0);
  for (int n : {0, 1}) {
    ASSERT_FALSE(Rad_Init(plate.get(), 0.0, "Test"));
    // True means nothing was started; with no jobs, the done and all-OK queries still answer true.
    EXPECT_TRUE(Rad_RunThreads(Arc(n, 5.0)));
    EXPECT_EQ(Rad_ThreadCount(), 0);
    EXPECT_TRUE(Rad_ThreadsDone());
    EXPECT_TRUE(Rad_ThreadsAllOK());
    Rad_Term();
  }
}

TEST_F(RadJobs, SamplesLongSegmentsEveryStepAlong) {
  auto valley = Valley();
  cnc.stepAlong = 2.0;
  Rad_SetJobCount(1);
  struct Case {
    double half;  // the segment runs from -half to +half across the valley
    size_t points;
  };
  // The move is 2 × half long: 5.0 with stepAlong 2 gains one sample at x = 0, while 3.8 gains
  // none.
  for (const Case& c : {Case{2.5, 3}, Case{1.9, 2}}) {
    const std::vector<DCRV3> path = {{-c.half, 0.0, 0.0, 0}, {c.half, 0.0, 0.0, 0}};
    const auto out = RunJobs(valley.get(), path);
    ASSERT_EQ(out.size(), c.points) << c.half;
    if (c.points == 3) {
      EXPECT_EQ(+out[1].x, 0.0);
      EXPECT_EQ(out[1].flag, 0);
      // Over the valley the ball rests lower than on the flanks on either side.
      EXPECT_LT(+out[1].z, +out[0].z);
    }
    // Abort and Term per case, since RunJobs leaves the jobs initialised.
    Rad_AbortThreads();
    Rad_Term();
  }
}

TEST_F(RadJobs, SubcurveStartIsNeverPrecededBySamplesAndStaysThroughReduction) {
  auto roof = Roof();
  cnc.stepAlong = 0.5;
  cnc.dataReduction = true;
  Rad_SetJobCount(1);
  // A gentle sweep over both slopes with a separate move in the middle and a marked point.
  std::vector<DCRV3> path;
  // x runs from -20 to 20 across the ridge at x = 0 while y waves, so the sampled heights bend and
  // the reduction has points it must keep.
  for (int i = 0; i <= 40; ++i) path.push_back({-20.0 + i, 3.0 * std::sin(i * 0.2), 0.0, 0});
  path[20].flag = CRV_SUBCRV;
  path[20].x += 0.25;  // off the straight line of its neighbours
  path[31].flag = CRV_MARK;
  const std::vector<DCRV3> out = RunJobs(roof.get(), path);
  int sub = -1, mark = -1;
  for (size_t k = 0; k < out.size(); ++k) {
    if (SameXY(out[k], path[20])) sub = static_cast<int>(k);
    if (SameXY(out[k], path[31])) mark = static_cast<int>(k);
  }
  ASSERT_GT(sub, 0) << "the sub-curve start was removed";
  ASSERT_GT(mark, 0) << "the marked point was removed";
  EXPECT_EQ(out[sub].flag, CRV_SUBCRV);
  EXPECT_EQ(out[mark].flag, CRV_MARK);
  // The point kept before the separate move is the input point before it, not a sample.
  EXPECT_TRUE(SameXY(out[sub - 1], path[19]));
  EXPECT_TRUE(SameXY(out.front(), path.front()));
  EXPECT_TRUE(SameXY(out.back(), path.back()));
  // Far fewer points than the samples, but never more than kappaMaxLength apart.
  EXPECT_LT(out.size(), 40u * 2u);
  for (size_t k = 1; k < out.size(); ++k) {
    if (out[k].flag & CRV_SUBCRV) continue;
    const double d = std::sqrt((out[k].x - out[k - 1].x) * (out[k].x - out[k - 1].x) +
                               (out[k].y - out[k - 1].y) * (out[k].y - out[k - 1].y) +
                               (out[k].z - out[k - 1].z) * (out[k].z - out[k - 1].z));
    // The bound allows two stepAlong beyond kappaMaxLength; moves into a CRV_SUBCRV point are
    // skipped as separate moves.
    EXPECT_LE(d, cnc.kappaMaxLength + 2 * cnc.stepAlong) << k;
  }
  // Pins the cnc.Default values that the bound above relies on.
  EXPECT_DOUBLE_EQ(cnc.kappaMaxAngle, 0.1);
  EXPECT_DOUBLE_EQ(cnc.kappaMaxLength, 1.0);
  EXPECT_DOUBLE_EQ(cnc.kappaFitLength, 1.0);
}

// Distance from a point to a triangle, by its projection into the plane or else the nearest
// edge (reference for the depth of the ball along a move).
double PointTriangle(const CVec3& p, const Tri& t) {
  // Distance to segment ab, with the foot clamped to the segment's ends.
  auto seg = [&](const CVec3& a, const CVec3& b) {
    const CVec3 d = b - a;
    const double u = std::clamp((p - a).Dot(d) / d.Dot(d), 0.0, 1.0);
    return (p - (a + d * u)).Length();
  };
  double best = std::min({seg(t[0], t[1]), seg(t[1], t[2]), seg(t[2], t[0])});
  const CVec3 n = (t[1] - t[0]).Cross(t[2] - t[0]).Normalized();
  const CVec3 q = p - n * n.Dot(p - t[0]);
  bool in = true;
  // q is inside when it lies left of all three edges about the normal from the corners' winding;
  // only then does the plane distance count.
  for (int e = 0; e < 3; ++e) in = in && n.Dot((t[(e + 1) % 3] - t[e]).Cross(q - t[e])) >= 0.0;
  if (in) best = std::min(best, std::fabs(n.Dot(p - t[0])));
  return best;
}

// Deepest cut of the ball (radius r) along the path's straight moves: r less the distance of
// its centre to the faces, walked every 0.01 mm.
double DeepestCut(const std::vector<DCRV3>& path, const std::vector<Tri>& tris, double r) {
  double deepest = -1e9;
  for (size_t k = 1; k < path.size(); ++k) {
    // Moves into a CRV_SUBCRV point are separate moves and are not checked.
    if (path[k].flag & CRV_SUBCRV) continue;
    // The path holds tip heights; the ball's centre lies r above them.
    const CVec3 a(path[k - 1].x, path[k - 1].y, path[k - 1].z + r);
    const CVec3 b(path[k].x, path[k].y, path[k].z + r);
    // Steps of at most 0.01 along the move, both ends included.
    const int n = static_cast<int>((b - a).Length() / 0.01) + 1;
    for (int i = 0; i <= n; ++i) {
      const CVec3 c = a + (b - a) * (double(i) / n);
      // A positive value means the ball reaches into a face; the largest over all points and faces
      // is returned.
      for (const Tri& t : tris) deepest = std::max(deepest, r - PointTriangle(c, t));
    }
  }
  return deepest;
}

// Across the ridge the straight moves between samples 1 mm apart would cut into the ridge;
// the refinement keeps every move of the result within 0.01 mm, with and without thinning.
TEST_F(RadJobs, MovesOverAConvexRidgeAreRefinedUntilTheyKeepToTheTolerance) {
  // A steep ridge: 60 degree flanks.
  const double s = std::tan(60.0 * M_PI / 180.0);
  // tan 60° ≈ 1.732, so each flank drops about 17.3 over its 10 width.
  const std::vector<Tri> tris = {
      {CVec3(-10, -30, 20 - 10 * s), CVec3(0, -30, 20), CVec3(0, 30, 20)},
      {CVec3(-10, -30, 20 - 10 * s), CVec3(0, 30, 20), CVec3(-10, 30, 20 - 10 * s)},
      {CVec3(0, -30, 20), CVec3(10, -30, 20 - 10 * s), CVec3(10, 30, 20 - 10 * s)},
      {CVec3(0, -30, 20), CVec3(10, 30, 20 - 10 * s), CVec3(0, 30, 20)}};
  auto ridge = MakeMesh(tris);
  cnc.stepAlong = 1.0;
  // The first two moves cross the ridge on a slant, and with stepAlong 1 the samples are about 1
  // apart.
  const std::vector<DCRV3> path = {{-9.3, -5.0, 0.0, 0}, {9.3, 5.0, 0.0, 0}, {-9.3, 8.0, 0.0, 0}};
  for (bool reduce : {false, true}) {
    cnc.dataReduction = reduce;
    Rad_SetJobCount(2);
    const std::vector<DCRV3> out = RunJobs(ridge.get(), path);
    Rad_Term();
    int64_t samples = 0, refined = 0;
    // Rad_LastCounts reports the sample and refinement totals of the last run; a positive refined
    // count shows that refinement took place.
    Rad_LastCounts(samples, refined);
    EXPECT_GT(refined, 0) << reduce;
    EXPECT_LE(DeepestCut(out, tris, cnc.toolRadius), 0.01 + 1e-6) << reduce;
  }
  // Without the refinement the same samples cut in far deeper.
  cnc.dataReduction = false;
  std::vector<DCRV3> plain;
  // The direct compensation is called between Rad_Init and Rad_Term, as in the jobs.
  ASSERT_FALSE(Rad_Init(ridge.get(), 0.0, "Test"));
  for (int k = 0; k <= 20; ++k) {
    // 21 points along the first move, about 1.05 apart, each set straight to the compensated
    // height without refinement.
    DCRV3 p{-9.3 + 18.6 * k / 20.0, -5.0 + 10.0 * k / 20.0, 0.0, 0};
    p.z = TComp_srfComp(p);
    plain.push_back(p);
  }
  Rad_Term();
  EXPECT_GT(DeepestCut(plain, tris, cnc.toolRadius), 0.05);
}

TEST_F(RadJobs, StraightRunKeepsOnlyItsEnds) {
  auto plate = Plate(60.0, 10.0);
  // Data reduction stays off from the fixture, yet the 80 sample steps along this flat, straight
  // move come back as its two ends.
  cnc.stepAlong = 0.5;
  Rad_SetJobCount(1);
  const std::vector<DCRV3> path = {{-20.0, 0.0, 0.0, 0}, {20.0, 0.0, 0.0, 0}};
  const auto out = RunJobs(plate.get(), path);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(+out[1].x, 20.0);
}

TEST_F(RadJobs, MaterialLeftLiftsTheTip) {
  auto plate = Plate(60.0, 10.0);
  cnc.materialLeft = 0.75;
  Rad_SetJobCount(2);
  const auto out = RunJobs(plate.get(), Arc(6, 10.0));
  ASSERT_EQ(out.size(), 6u);
  // The tip on the plate at 10 rises by the 0.75 left.
  for (const DCRV3& p : out) EXPECT_NEAR(p.z, 10.75, 1e-9);
}

TEST_F(RadJobs, JobCountFollowsTheSettingAndTheOverride) {
  // UseTask at or below zero gives one job; above the maximum it is capped at the smaller of
  // div_MaxTask and 64. Rad_SetJobCount overrides the setting until it is set back to 0.
  const int maxTask = div_MaxTask();
  EXPECT_EQ(maxTask, 2 * div_nCores());
  reg_Set(regkey::UseTask, 0);
  EXPECT_EQ(Rad_JobCount(), 1);
  reg_Set(regkey::UseTask, -5);
  EXPECT_EQ(Rad_JobCount(), 1);
  reg_Set(regkey::UseTask, 1000);
  EXPECT_EQ(Rad_JobCount(), std::min(maxTask, 64));
  reg_Set(regkey::UseTask, 1);
  EXPECT_EQ(Rad_JobCount(), 1);
  Rad_SetJobCount(3);
  EXPECT_EQ(Rad_JobCount(), 3);
  Rad_SetJobCount(0);
  EXPECT_EQ(Rad_JobCount(), 1);
  // Leaves UseTask at the highest count.
  reg_Set(regkey::UseTask, maxTask);
}

TEST_F(RadJobs, AbortLeavesNoThreadAndNoJobs) {
  auto plate = Plate(300.0, 10.0);
  // A 0.01 step over 400 points on radius 250 keeps four jobs busy long enough to be aborted while
  // they run.
  cnc.stepAlong = 0.01;  // long jobs
  Rad_SetJobCount(4);
  RecorderFrontEnd rec;
  ASSERT_FALSE(Rad_Init(plate.get(), 0.0, "Test"));
  ASSERT_FALSE(Rad_RunThreads(Arc(400, 250.0)));
  EXPECT_EQ(Rad_ThreadCount(), 4);
  Rad_AbortThreads();
  EXPECT_EQ(Rad_ThreadCount(), 0);
  int n = -1;
  EXPECT_EQ(Rad_Jobs(n), nullptr);
  // Rad_Jobs also sets its count argument to 0 once the jobs are gone.
  EXPECT_EQ(n, 0);
  // The hint is shown during the abort and cleared with an empty text afterwards.
  EXPECT_EQ(rec.hints,
            (std::vector<std::string>{"Aborting calculation process, please wait...", ""}));
  EXPECT_GE(rec.barsCloseCount, 1);
}

// ---- The calculation as the main window drives it ----------------------------------------

TEST_F(RadJobs, CalculationJoinsTheJobsAndReportsProgress) {
  auto plate = Plate(60.0, 10.0);
  Rad_SetJobCount(3);
  RecorderFrontEnd rec;
  std::vector<DCRV3> path = Arc(30, 20.0);
  const std::vector<DCRV3> xy = path;
  // CalculateToolPath replaces path in place with the joined result and returns false when it
  // completes.
  EXPECT_FALSE(CalculateToolPath(plate.get(), "Calculating tool path...", path));
  ASSERT_EQ(path.size(), xy.size());
  for (size_t k = 0; k < xy.size(); ++k) {
    EXPECT_TRUE(SameXY(path[k], xy[k]));
    EXPECT_NEAR(path[k].z, 10.0, 1e-9);
  }
  EXPECT_EQ(Rad_ThreadCount(), 0);
  EXPECT_FALSE(CalculateToolPath_Running());
  EXPECT_TRUE(rec.boxes.empty());
  // The given caption gets the ESC note added, and one bar is opened per job.
  EXPECT_EQ(rec.barsCaptions,
            (std::vector<std::string>{"Calculating tool path... (ESC to stop)..."}));
  EXPECT_EQ(rec.barsCounts, (std::vector<unsigned>{3}));
  const std::vector<std::string> texts = {
      "Preparing search structure...", "Z Sorting search structure...",
      "Calculating tool path parallelized into 3 jobs...", "Concatenating jobs..."};
  EXPECT_EQ(rec.statusTexts, texts);
  EXPECT_FALSE(rec.statusVisible);
  // Every bar ends full.
  std::vector<int> last(3, -1);
  for (auto [bar, pos] : rec.barsPositions) last.at(bar) = pos;
  EXPECT_EQ(last, (std::vector<int>{100, 100, 100}));
}

TEST_F(RadJobs, OneJobHasItsOwnProgressText) {
  auto plate = Plate(60.0, 10.0);
  Rad_SetJobCount(1);
  RecorderFrontEnd rec;
  std::vector<DCRV3> path = Arc(5, 20.0);
  EXPECT_FALSE(CalculateToolPath(plate.get(), "X", path));
  EXPECT_EQ(rec.statusTexts.at(2), "Calculating tool path, 1 job..");
}

TEST_F(RadJobs, EscapeAndYesAbortsTheCalculation) {
  auto plate = Plate(60.0, 10.0);
  Rad_SetJobCount(2);
  RecorderFrontEnd rec;
  // Escape at the first poll of the bars, answered Yes, aborts: the path is emptied and no thread
  // is left.
  rec.PressEscapeAtBarsPoll(1);
  rec.QueueAnswer(MsgResult::Yes);
  std::vector<DCRV3> path = Arc(50, 20.0);
  EXPECT_TRUE(CalculateToolPath(plate.get(), "X", path));
  EXPECT_TRUE(path.empty());
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "   Do you want to abort calculations?   ");
  EXPECT_EQ(rec.boxes[0].caption, "ESC was pressed");
  EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(rec.boxes[0].icon, MsgIcon::Error);
  EXPECT_EQ(Rad_ThreadCount(), 0);
  EXPECT_FALSE(CalculateToolPath_Running());
  EXPECT_FALSE(rec.statusVisible);
}

TEST_F(RadJobs, EscapeAndNoLetsTheJobsFinish) {
  auto plate = Plate(60.0, 10.0);
  Rad_SetJobCount(2);
  RecorderFrontEnd rec;
  rec.PressEscapeAtBarsPoll(1);
  // Answering No lets the jobs run on, so all 50 points come back, and the question is the only
  // box.
  rec.QueueAnswer(MsgResult::No);
  std::vector<DCRV3> path = Arc(50, 20.0);
  EXPECT_FALSE(CalculateToolPath(plate.get(), "X", path));
  EXPECT_EQ(path.size(), 50u);
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST_F(RadJobs, JobEndingAbnormallyFailsTheCalculation) {
  auto plate = Plate(60.0, 10.0);
  Rad_SetJobCount(3);
  // The second argument makes job 1 end abnormally; the calculation then shows an OK box with the
  // fixed text and empties the path.
  Rad_TestFaults(-1, 1);
  RecorderFrontEnd rec;
  std::vector<DCRV3> path = Arc(30, 20.0);
  EXPECT_TRUE(CalculateToolPath(plate.get(), "X", path));
  EXPECT_TRUE(path.empty());
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Færdig men ikke OK");
  EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(Rad_ThreadCount(), 0);
}

TEST_F(RadJobs, FailedThreadStartStopsTheStartedJobsAndFailsAtOnce) {
  auto plate = Plate(300.0, 10.0);
  cnc.stepAlong = 0.01;  // the started jobs would run for a long time
  Rad_SetJobCount(4);
  // The first argument makes the third thread fail to start. The calculation stops the jobs
  // already started instead of waiting for them, which the 0.01 step would make slow.
  Rad_TestFaults(2, -1);
  RecorderFrontEnd rec;
  std::vector<DCRV3> path = Arc(400, 250.0);
  EXPECT_TRUE(CalculateToolPath(plate.get(), "X", path));
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(rec.BoxTexts(), (std::vector<std::string>{"Rad_RunThreads: Not able to run jobs"}));
  EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  EXPECT_EQ(Rad_ThreadCount(), 0);
  int n = -1;
  EXPECT_EQ(Rad_Jobs(n), nullptr);
  EXPECT_FALSE(CalculateToolPath_Running());
  EXPECT_FALSE(rec.statusVisible);
}

TEST_F(RadJobs, OnePointPathFailsWithoutWaiting) {
  auto plate = Plate(60.0, 10.0);
  RecorderFrontEnd rec;
  std::vector<DCRV3> path = Arc(1, 20.0);
  // A one-point path has no moves, so the calculation fails without a message.
  EXPECT_TRUE(CalculateToolPath(plate.get(), "X", path));
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_FALSE(CalculateToolPath_Running());
}

TEST_F(RadJobs, ToolProblemsAreReported) {
  auto plate = Plate(60.0, 10.0);
  struct Case {
    char type;
    double radius;
    const char* message;
  };
  // Tool types U and W are refused outright, while type T, and type R with radius 0.1, fail in the
  // tool definition.
  const Case cases[] = {
      {'U', 5.0, "Not supported tool in Basic"},
      {'W', 5.0, "Not supported tool in Basic"},
      {'T', 5.0, "Problem with tool definition (too few points)"},
      {'R', 0.1, "Problem with tool definition (too few points)"},
  };
  for (const Case& c : cases) {
    cnc.toolType = c.type;
    cnc.toolRadius = c.radius;
    RecorderFrontEnd rec;
    std::vector<DCRV3> path = Arc(10, 20.0);
    EXPECT_TRUE(CalculateToolPath(plate.get(), "X", path)) << c.type;
    EXPECT_TRUE(path.empty());
    ASSERT_EQ(rec.boxes.size(), 1u) << c.type;
    EXPECT_EQ(rec.boxes[0].text, c.message);
    EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  }
}

TEST_F(RadJobs, EscapeWhileBuildingFailsSilently) {
  auto plate = Plate(60.0, 10.0);
  RecorderFrontEnd rec;
  // Escape at the first poll before the bars open fails the calculation without asking.
  rec.PressEscapeAtPoll(1);
  std::vector<DCRV3> path = Arc(10, 20.0);
  EXPECT_TRUE(CalculateToolPath(plate.get(), "X", path));
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(RadJobs, ConcatenatedMeshesHoldSurfaceAndChannelsButNotTheWall) {
  auto b = std::make_unique<BASE>();
  auto surface = Plate(10.0, 1.0);
  auto channel = Plate(5.0, 2.0);
  // Moving the channel by 100 along x puts its far edge at 105, the expected box maximum.
  channel->Move(CVec3(100.0, 0.0, 0.0));
  // The wall plate at z -7 is set as the cylinder; since the joined box stays between z 1 and 2,
  // it was left out.
  auto wall = Plate(50.0, -7.0);
  b->surface = surface.get();
  b->cylinder = wall.get();
  b->channel[3].mesh = channel.get();
  std::unique_ptr<CTriangleMesh> joined(bf_ConcatenateMeshes(*b));
  EXPECT_EQ(joined->FaceCount(), 4);
  // Six vertices each for the surface and the channel, since MakeMesh stores each triangle's
  // corners separately.
  EXPECT_EQ(joined->VertexCount(), 12);
  EXPECT_EQ(joined->faceNormals.size(), 4u);
  EXPECT_DOUBLE_EQ(joined->bbMax.x, 105.0);
  EXPECT_DOUBLE_EQ(joined->bbMin.z, 1.0);
  EXPECT_DOUBLE_EQ(joined->bbMax.z, 2.0);

  // The faces the calculation reads without joining the meshes are the joined mesh's, placed,
  // corner for corner, and so is the box.
  channel->Rotate(CVec3(0.0, 0.0, 30.0));
  joined.reset(bf_ConcatenateMeshes(*b));
  // ApplyTransformation bakes the moves and rotations into the joined vertices so they compare
  // directly with bf_PartFaces' placed corners.
  joined->ApplyTransformation();
  std::vector<CVec3> corners;
  CVec3 lo, hi;
  bf_PartFaces(*b, corners, lo, hi);
  ASSERT_EQ(corners.size(), 3u * joined->faces.size());
  for (size_t f = 0; f < joined->faces.size(); ++f)
    for (int c = 0; c < 3; ++c) {
      const CVec3& want = joined->vertices[joined->faces[f].v[c]].pos;
      EXPECT_TRUE(corners[3 * f + c].x == want.x && corners[3 * f + c].y == want.y &&
                  corners[3 * f + c].z == want.z)
          << f << ", " << c;
    }
  EXPECT_TRUE(lo.x == joined->bbMin.x && lo.y == joined->bbMin.y && lo.z == joined->bbMin.z);
  EXPECT_TRUE(hi.x == joined->bbMax.x && hi.y == joined->bbMax.y && hi.z == joined->bbMax.z);
}

// Large meshes are placed in blocks that run across the meshes' borders; a vertex no face uses
// still widens the box.
TEST_F(RadJobs, PartFacesOfLargeMeshesAreTheJoinedMeshsForAnyJobCount) {
  auto b = std::make_unique<BASE>();
  std::vector<std::unique_ptr<CTriangleMesh>> meshes;
  uint32_t seed = 7;
  // A linear congruential generator with a fixed seed; the top 24 bits of the state, scaled to [0,
  // 1), make the meshes the same on every run.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (int m = 0; m < 4; ++m) {
    auto mesh = std::make_unique<CTriangleMesh>();
    // The surface has 20000 faces, and the three channels have 5500, 8500 and 11500.
    const int faces = m == 0 ? 20000 : 2500 + 3000 * m;
    for (int v = 0; v < faces + 2; ++v)
      mesh->InsertVertex(100.0 * next(), 100.0 * next(), 10.0 * next());
    // A strip of faces over vertices f, f + 1 and f + 2, so every inserted vertex is used except
    // the extra one below.
    for (int f = 0; f < faces; ++f) mesh->faces.push_back(CFace3(f, f + 2, f + 1, 0));
    mesh->Move(CVec3(3.0 * m, -2.0 * m, 0.5));
    mesh->Rotate(CVec3(0.0, 0.0, 11.0 * m));
    meshes.push_back(std::move(mesh));
  }
  meshes[2]->InsertVertex(500.0, -400.0, 60.0);  // used by no face
  b->surface = meshes[0].get();
  b->channel[1].mesh = meshes[1].get();
  b->channel[4].mesh = meshes[2].get();
  b->channel[7].mesh = meshes[3].get();
  std::unique_ptr<CTriangleMesh> joined(bf_ConcatenateMeshes(*b));
  joined->ApplyTransformation();
  for (int jobs : {1, 3}) {
    Rad_SetJobCount(jobs);
    std::vector<CVec3> corners;
    CVec3 lo, hi;
    bf_PartFaces(*b, corners, lo, hi);
    ASSERT_EQ(corners.size(), 3u * joined->faces.size());
    size_t wrong = 0;
    for (size_t f = 0; f < joined->faces.size(); ++f)
      for (int c = 0; c < 3; ++c) {
        const CVec3& want = joined->vertices[joined->faces[f].v[c]].pos;
        const CVec3& got = corners[3 * f + c];
        wrong += !(got.x == want.x && got.y == want.y && got.z == want.z);
      }
    EXPECT_EQ(wrong, 0u) << jobs;
    EXPECT_TRUE(lo.x == joined->bbMin.x && lo.y == joined->bbMin.y && lo.z == joined->bbMin.z);
    EXPECT_TRUE(hi.x == joined->bbMax.x && hi.y == joined->bbMax.y && hi.z == joined->bbMax.z);
    // Only the unused vertex reaches this far; the random vertices lie within a few hundred of the
    // origin's neighbourhood of 100.
    EXPECT_GT(hi.x, 400.0);
  }
}

}  // namespace
