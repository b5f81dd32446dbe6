#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "core/RecorderFrontEnd.h"
#include "model/Base.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"

namespace {

DCRV3 Pt(double x, double y, double z, uint8_t flag = 0) { return DCRV3{x, y, z, flag}; }

struct RunSetup {
  std::unique_ptr<BASE> base = std::make_unique<BASE>();
  std::unique_ptr<Cnc> parm = std::make_unique<Cnc>();
  Crv3 path;
  RunSetup() {
    b_NewBase(*base);
    base->radius = 60;
    base->height = 80;
    parm->toolRadius = 6;
    // A level spiral at z = 20 over the disc, long enough to be polled a few times.
    for (int i = 0; i < 20000; ++i) {
      const double a = i * 0.01, rho = 60 - a * 0.8;
      if (rho < 0) break;
      path.push_back(Pt(rho * std::cos(a), rho * std::sin(a), 20.0, i == 0 ? CRV_SUBCRV : 0));
    }
  }
};

TEST(SimuRun, FinishedMeshStandsUpsideDownBesideTheModel) {
  RecorderFrontEnd rec;
  RunSetup s;
  std::unique_ptr<CTriangleMesh> m(simu_Simulate(s.path, *s.base, *s.parm, 3.0, 5));
  ASSERT_TRUE(m);
  EXPECT_FALSE(simu_Running());
  EXPECT_EQ(simu_JobsHeld(), 0);
  const double r = 60;
  // Outer canister wall 152.4 mm from the model's rim (y = -r), centred on y = -(2r + 252.4).
  EXPECT_NEAR(m->bbMax.y, -r - 152.4, 1e-6);
  EXPECT_NEAR(m->bbMin.y, -(2 * r + 252.4) - (r + 100), 1e-6);
  EXPECT_NEAR(m->bbMin.z, 0.0, 1e-6);
  // Milled cells sit at 20 (tip height on a level pass); turned over and lifted by H they
  // lie at H - 20 with H = field height range + prebench height + 100.
  EXPECT_GT(m->bbMax.z, 80 + 100);
  // The grid step was raised to the floor of 3.81 mm (the rawstock stays until the next run).
  const int mid = simu_RowCount() / 2;
  EXPECT_NEAR(simu_Cell(mid, 1).x - simu_Cell(mid, 0).x, 3.81, 1e-9);
  EXPECT_EQ(rec.barsCaptions.back(), "Simulate tool path (ESC to stop)...");
  for (const CVec3& n : m->faceNormals) EXPECT_TRUE(std::isfinite(n.x));
}

// The jobs' end is taken when it comes, not at the next poll: a run polled once an hour
// still ends as soon as its short path is milled (waiting for the poll, it would run into
// the test's time limit).
TEST(SimuRun, EndsWhenTheJobsEndNotAtTheNextPoll) {
  RecorderFrontEnd rec;
  RunSetup s;
  s.path.resize(200);
  std::unique_ptr<CTriangleMesh> m(simu_Simulate(s.path, *s.base, *s.parm, 5.08, 3600000));
  ASSERT_TRUE(m);
  EXPECT_FALSE(simu_Running());
  EXPECT_EQ(simu_JobsHeld(), 0);
}

TEST(SimuRun, EscAnsweredYesAbortsWithoutMeshOrThreads) {
  RecorderFrontEnd rec;
  RunSetup s;
  rec.PressEscapeAtBarsPoll(1);
  rec.QueueAnswer(MsgResult::Yes);
  simu_SetJobRequest(2);
  std::unique_ptr<CTriangleMesh> m(simu_Simulate(s.path, *s.base, *s.parm, 5.08, 1));
  simu_SetJobRequest(0);
  EXPECT_FALSE(m);
  EXPECT_FALSE(simu_Running());
  EXPECT_EQ(simu_JobsHeld(), 0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "   Do you want to abort calculations?   ");
  EXPECT_EQ(rec.boxes[0].caption, "ESC was pressed");
  EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(rec.boxes[0].icon, MsgIcon::Error);
}

TEST(SimuRun, EscAnsweredNoRunsOn) {
  RecorderFrontEnd rec;
  RunSetup s;
  rec.PressEscapeAtBarsPoll(1);
  rec.QueueAnswer(MsgResult::No);
  std::unique_ptr<CTriangleMesh> m(simu_Simulate(s.path, *s.base, *s.parm, 5.08, 1));
  EXPECT_TRUE(m);
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST(SimuRun, JobThatCannotStartGivesNoMesh) {
  RecorderFrontEnd rec;
  RunSetup s;
  simu_SetJobRequest(2);
  simu_TestFailThreadStart(1);
  std::unique_ptr<CTriangleMesh> m(simu_Simulate(s.path, *s.base, *s.parm, 5.08, 1));
  simu_TestFailThreadStart(-1);
  simu_SetJobRequest(0);
  EXPECT_FALSE(m);
  EXPECT_FALSE(simu_Running());
  EXPECT_EQ(simu_JobsHeld(), 0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Simu_RunThreads: Not able to run jobs");
}

TEST(SimuRun, EmptyPathDoesNothing) {
  RecorderFrontEnd rec;
  RunSetup s;
  EXPECT_FALSE(simu_Simulate({}, *s.base, *s.parm, 5.08, 1));
  EXPECT_TRUE(rec.barsCaptions.empty());
  EXPECT_TRUE(rec.hints.empty());
}

TEST(SimuRun, ResolutionFloor) {
  EXPECT_EQ(simu_Resolution(1.0), 3.81);
  EXPECT_EQ(simu_Resolution(3.81), 3.81);
  EXPECT_EQ(simu_Resolution(5.08), 5.08);
}

}  // namespace
