#pragma once
// Virtual milling: the tool path is milled point by point into a height field over the
// prebench disc (the rawstock) on worker jobs, and the field becomes a triangle mesh.
// One simulation at a time; the state is module-level.
#include <atomic>
#include <cstdint>
#include <string>

#include "geometry/Crv.h"

class CTriangleMesh;
struct PARM;

// One worker job. progress/status/done are written by the job, abort by the main thread.
struct SIMU_JOB {
  Crv3 path;                          // the job's own slice of the tool path
  int32_t index = 0;                  // 0 .. J-1
  std::atomic<double> progress{0.0};  // whole percent 0 .. 99
  std::atomic<int32_t> status{0};     // 3 = ran through, 2 = stopped on abort
  std::atomic<bool> done{false};      // the job's very last write
  std::atomic<bool> abort{false};
  std::atomic<size_t> next{1};  // the next segment (end point index) to be claimed
};

constexpr double SIMU_START_HEIGHT = 5000.0;
constexpr double SIMU_MIN_RESOLUTION = 3.81;
// The coarsest grid step a user may ask for (finer requests than the minimum are raised to it).
constexpr double SIMU_MAX_RESOLUTION = 1000.0;
constexpr double SIMU_DEFAULT_RESOLUTION = 5.08;

// Rawstock over the disc of radius r with grid step s and height z. Only discards the old
// one when s <= 0 or r < 0.
void simu_NewRawstock(double r, double s, double z);
// Read access for the mesh builder and tests; never while jobs run.
int simu_RowCount();
int simu_CellCount(int row);
DCRV3 simu_Cell(int row, int cell);

// Tool radius from the milling parameters; title = caption of the per-job bars.
void simu_Init(const PARM& parm, const std::string& title);
void simu_InitTool(double toolRadius, const std::string& title);

// Number of jobs asked for instead of the "UseTask" setting (0 = use the setting, which is
// capped at twice the processor count; a request is honoured up to 64).
void simu_SetJobRequest(int jobs);
// The job count a run of n points would use.
int simu_JobCount(size_t pathPoints);

// Divides the path into jobs, shows the progress displays and starts the workers.
void simu_RunThreads(const Crv3& path);
// Lowers cell (row, cell) for the ball moving from tip point p0 to p1; true when lowered.
bool vmill_BallEnd(int row, int cell, const DCRV3& p0, const DCRV3& p1);
// The geometry of vmill_BallEnd for any cell: h = lowest point of the volume the ball of
// radius R sweeps from a to b above (cx, cy), when that is below cz. False: cz stays.
bool vmill_SweptHeight(double cx, double cy, double cz, const DCRV3& a, const DCRV3& b, double R,
                       double& h);

int simu_GetThreadProgress(bool& abortRequested);
bool simu_ThreadsDone();
// True when every job ran through all its points (also when there are none).
bool simu_ThreadsAllOK();
void simu_AbortThreads();
void simu_Term();
// Number of jobs held (0 after a release).
int simu_JobsHeld();
// Status of job i (for tests and the headless driver).
int simu_JobStatus(int i);

// New mesh of the rawstock, one vertex per cell, triangulated from above. Caller owns it.
CTriangleMesh* simu_GetMesh();
// Cup of inner radius r, wall w and height H, open at z = 0; caller owns it.
CTriangleMesh* simu_MakeCanister(double r, double wall, double height);
// Test hook: creating the thread of job `job` fails (-1 = never).
void simu_TestFailThreadStart(int job);
