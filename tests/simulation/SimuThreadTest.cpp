#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "core/RecorderFrontEnd.h"
#include "core/Reg.h"
#include "simulation/Simulation.h"

namespace {

DCRV3 Pt(double x, double y, double z, uint8_t flag = 0) { return DCRV3{x, y, z, flag}; }

std::vector<double> Heights() {
  std::vector<double> z;
  for (int j = 0; j < simu_RowCount(); ++j)
    for (int k = 0; k < simu_CellCount(j); ++k) z.push_back(simu_Cell(j, k).z);
  return z;
}

void WaitDone() {
  while (!simu_ThreadsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A zigzag over the disc that descends, so later segments cut below earlier ones and
// neighbouring jobs overlap on cells.
Crv3 Zigzag(double r, int passes, int pointsPerPass) {
  Crv3 p;
  for (int i = 0; i < passes; ++i) {
    const double y = -r + 2 * r * (i + 0.5) / passes;
    for (int k = 0; k < pointsPerPass; ++k) {
      const double u = static_cast<double>(k) / (pointsPerPass - 1);
      const double x = (i % 2 ? 1 - u : u) * 2 * r - r;
      p.push_back(Pt(x, y, 30.0 - 0.5 * i + 3 * std::sin(x * 0.2)));
    }
  }
  // Passes crossing the others, lower still.
  for (int k = 0; k < pointsPerPass; ++k) {
    const double u = static_cast<double>(k) / (pointsPerPass - 1);
    p.push_back(Pt(0.3 * r, -r + 2 * r * u, 10.0 + 5 * u, k == 0 ? CRV_SUBCRV : 0));
  }
  return p;
}

std::vector<double> RunJobs(const Crv3& path, int jobs, double r = 40.0, double s = 1.0) {
  simu_NewRawstock(r, s, SIMU_START_HEIGHT);
  simu_InitTool(3.0, "Simulate tool path");
  simu_SetJobRequest(jobs);
  simu_RunThreads(path);
  WaitDone();
  simu_Term();
  simu_SetJobRequest(0);
  return Heights();
}

// Serial reference: every segment against every cell.
std::vector<double> Serial(const Crv3& path, double r = 40.0, double s = 1.0) {
  simu_NewRawstock(r, s, SIMU_START_HEIGHT);
  simu_InitTool(3.0, "t");
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i].flag & CRV_SUBCRV) continue;
    for (int j = 0; j < simu_RowCount(); ++j)
      for (int k = 0; k < simu_CellCount(j); ++k) vmill_BallEnd(j, k, path[i - 1], path[i]);
  }
  return Heights();
}

TEST(SimuThreads, SameFieldWhateverTheJobCount) {
  RecorderFrontEnd rec;
  const Crv3 path = Zigzag(40.0, 12, 60);
  const std::vector<double> reference = Serial(path);
  for (int jobs : {1, 2, 3, 4}) {
    const std::vector<double> got = RunJobs(path, jobs);
    ASSERT_EQ(got.size(), reference.size());
    int differ = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != reference[i] && differ++ < 5)
        ADD_FAILURE() << jobs << " jobs, cell " << i << ": " << got[i] << " vs " << reference[i];
    EXPECT_EQ(differ, 0);
  }
  // Something was milled, and the crossing pass after the sub-curve start cut deeper.
  int lowered = 0;
  for (double z : reference) lowered += z < SIMU_START_HEIGHT;
  EXPECT_GT(lowered, static_cast<int>(reference.size()) / 2);
}

// A path whose first half mills nothing (it runs beside the stock) and whose second half
// mills densely: the first job's thread is soon out of work and mills part of the second
// job's slice. The field is still the serial one and both jobs report ran through.
TEST(SimuThreads, AJobOutOfWorkHelpsTheOtherToTheSameField) {
  RecorderFrontEnd rec;
  Crv3 path;
  for (int k = 0; k < 4000; ++k) path.push_back(Pt(200.0 + k * 0.01, 0.0, 5.0));
  const Crv3 dense = Zigzag(40.0, 40, 100);
  path.push_back(Pt(dense[0].x, dense[0].y, dense[0].z, CRV_SUBCRV));
  path.insert(path.end(), dense.begin() + 1, dense.end());
  const std::vector<double> reference = Serial(path);
  for (int round = 0; round < 3; ++round) {
    simu_NewRawstock(40, 1, SIMU_START_HEIGHT);
    simu_InitTool(3.0, "Simulate tool path");
    simu_SetJobRequest(2);
    simu_RunThreads(path);
    WaitDone();
    EXPECT_EQ(simu_JobStatus(0), 3);
    EXPECT_EQ(simu_JobStatus(1), 3);
    bool abortRequested = false;
    // Each bar at its last segment: 99 % of slices of about 4,050 points.
    EXPECT_EQ(simu_GetThreadProgress(abortRequested), 99);
    simu_Term();
    simu_SetJobRequest(0);
    EXPECT_EQ(Heights(), reference) << "round " << round;
  }
}

TEST(SimuThreads, SubCurveStartIsNotMilled) {
  RecorderFrontEnd rec;
  // The only segment ends at a sub-curve start: nothing is cut.
  const Crv3 path{Pt(-10, 0, 5), Pt(10, 0, 5, CRV_SUBCRV)};
  for (double z : RunJobs(path, 1, 20.0)) EXPECT_EQ(z, SIMU_START_HEIGHT);
}

TEST(SimuThreads, FewerThanTwoPointsStartNothing) {
  RecorderFrontEnd rec;
  for (const Crv3& path : {Crv3{}, Crv3{Pt(0, 0, 0)}}) {
    for (double z : RunJobs(path, 2, 10.0)) EXPECT_EQ(z, SIMU_START_HEIGHT);
    EXPECT_EQ(simu_JobsHeld(), 0);
  }
  EXPECT_TRUE(rec.barsCaptions.empty());
  EXPECT_TRUE(rec.statusTexts.empty());
}

TEST(SimuThreads, JobDivisionAndMessages) {
  RecorderFrontEnd rec;
  const int maxJobs = 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  simu_SetJobRequest(100);
  EXPECT_EQ(simu_JobCount(1000), 64);  // an explicit request, up to 64
  EXPECT_EQ(simu_JobCount(2), 1);      // fewer points than jobs: N - 1 jobs
  EXPECT_EQ(simu_JobCount(1), 0);
  simu_SetJobRequest(0);
  reg_Set("UseTask", 1);  // the setting, when no count is asked for
  EXPECT_EQ(simu_JobCount(1000), 1);
  reg_Set("usetask", 1000);
  EXPECT_EQ(simu_JobCount(1000), maxJobs);
  simu_SetJobRequest(2);
  EXPECT_EQ(simu_JobCount(1000), 2);
  EXPECT_EQ(simu_JobCount(3), 2);
  EXPECT_EQ(simu_JobCount(1000), 2);

  simu_NewRawstock(20, 2, SIMU_START_HEIGHT);
  simu_InitTool(2.0, "Simulate tool path");
  simu_RunThreads({Pt(-10, 0, 1), Pt(0, 0, 1), Pt(10, 0, 1)});
  WaitDone();
  EXPECT_EQ(simu_JobsHeld(), 2);
  EXPECT_EQ(simu_JobStatus(0), 3);
  EXPECT_EQ(simu_JobStatus(1), 3);
  bool abortRequested = true;
  // Job 0 (2 points) reached 50 %, job 1 (1 point + nothing) never set progress past 50.
  const int mean = simu_GetThreadProgress(abortRequested);
  EXPECT_FALSE(abortRequested);
  EXPECT_EQ(mean, 50);
  simu_Term();
  EXPECT_EQ(simu_JobsHeld(), 0);
  simu_SetJobRequest(1);
  simu_RunThreads({Pt(-10, 0, 1), Pt(10, 0, 1)});
  WaitDone();
  simu_Term();
  simu_SetJobRequest(0);
  ASSERT_EQ(rec.statusTexts.size(), 2u);
  EXPECT_EQ(rec.statusTexts[0], "Simulating parallelized into 2 jobs...");
  EXPECT_EQ(rec.statusTexts[1], "Simulation, 1 job..");
  EXPECT_EQ(rec.statusMaxima[0], 9900);  // range 100 on the 10000 scale
  ASSERT_EQ(rec.barsCaptions.size(), 2u);
  EXPECT_EQ(rec.barsCaptions[0], "Simulate tool path (ESC to stop)...");
  EXPECT_EQ(rec.barsCounts[0], 2u);
  EXPECT_EQ(rec.barsCloseCount, 2);
}

TEST(SimuThreads, AbortStopsAndReleasesEveryJob) {
  RecorderFrontEnd rec;
  // A long path on a fine grid so the jobs are still running when the abort comes.
  Crv3 path;
  for (int i = 0; i < 200000; ++i) {
    const double a = i * 0.01;
    path.push_back(Pt(30 * std::cos(a), 30 * std::sin(a), 5.0 - i * 1e-5));
  }
  simu_NewRawstock(40, 0.5, SIMU_START_HEIGHT);
  simu_InitTool(6.0, "Simulate tool path");
  simu_SetJobRequest(4);
  simu_RunThreads(path);
  simu_AbortThreads();
  simu_SetJobRequest(0);
  EXPECT_EQ(simu_JobsHeld(), 0);
  EXPECT_TRUE(simu_ThreadsDone());
  ASSERT_FALSE(rec.hints.empty());
  EXPECT_EQ(rec.hints.front(), "Aborting calculation process, please wait...");
  EXPECT_EQ(rec.hints.back(), "");
  EXPECT_GE(rec.barsCloseCount, 1);
  // A second release finds nothing.
  simu_Term();
  EXPECT_EQ(simu_JobsHeld(), 0);
  // Heights never rose.
  for (double z : Heights()) EXPECT_LE(z, SIMU_START_HEIGHT);
}

TEST(SimuThreads, ThreadThatCannotStartEndsTheRunWithoutIt) {
  RecorderFrontEnd rec;
  const Crv3 path = Zigzag(40.0, 12, 60);
  simu_NewRawstock(40, 1, SIMU_START_HEIGHT);
  simu_InitTool(3.0, "Simulate tool path");
  simu_SetJobRequest(3);
  simu_TestFailThreadStart(1);
  simu_RunThreads(path);
  simu_TestFailThreadStart(-1);
  simu_SetJobRequest(0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Simu_RunThreads: Not able to run jobs");
  EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  // The run still ends: the started job finishes, the others count as stopped.
  WaitDone();
  EXPECT_EQ(simu_JobsHeld(), 3);
  EXPECT_EQ(simu_JobStatus(0), 3);
  EXPECT_EQ(simu_JobStatus(1), 2);
  EXPECT_EQ(simu_JobStatus(2), 2);
  simu_Term();
  EXPECT_EQ(simu_JobsHeld(), 0);
}

}  // namespace
