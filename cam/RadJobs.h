#pragma once
// Parallel compensation jobs: a path of XY points becomes a cutter-tip path that follows the
// surface. The path is sampled every stepAlong; one worker thread per job asks the
// compensation for the tip heights, refines moves that would cut into the part and thins the
// result by curvature, all of them taking blocks of the whole path as they go (RadPipeline),
// so the result is the same for any job count. The main thread polls the jobs
// (timRadThreadTimer), shows a bar per job, offers to abort on ESC and takes the result.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Crv.h"
#include "geometry/Vec.h"

class CTriangleMesh;
struct BASE;

struct RadJob {
  int32_t index = 0;
  std::atomic<double> progress{0.0};  // percent, written by the worker
  std::atomic<int32_t> status{0};     // 0 running, 2 aborted, 3 finished
  std::atomic<bool> done{false};      // set by the worker as its very last action
  std::atomic<bool> abort{false};     // set by the main thread
};

// --- Job runner (one calculation at a time, main thread only) -----------------------------

// Builds the cutter profile for cnc and the search structure over mesh. true = failed.
bool Rad_Init(CTriangleMesh* mesh, double zFloor, const std::string& text);
// The same over placed faces (three corners each) inside the box lo..hi.
bool Rad_Init(std::vector<CVec3>&& corners, const CVec3& lo, const CVec3& hi, double zFloor,
              const std::string& text);
// Splits the path into jobs and starts their threads; returns at once. true = failed (then
// nothing runs any more).
bool Rad_RunThreads(const std::vector<DCRV3>& path);
// Updates the per-job bars; returns the rounded mean progress.
int Rad_GetThreadProgress(bool& escPressed);
bool Rad_ThreadsDone();
bool Rad_ThreadsAllOK();
// Stops every job, waits for all threads and frees the jobs.
void Rad_AbortThreads();
// Joins the outputs in job order into result and frees the jobs. Always false.
bool Rad_ConcatenateThreads(std::vector<DCRV3>& result);
void Rad_Term();

// Job count of the next run: min(div_MaxTask(), setting "UseTask"), at least 1, unless
// overridden.
int Rad_JobCount();
// Fixes the job count of later runs (command line --jobs N); 0 returns to the settings.
void Rad_SetJobCount(int jobs);

// Stock the next runs keep above the material left (mm): room for what writing the result
// with fewer decimals may move a point towards the part. 0 by default.
void Rad_SetAllowance(double mm);

// Samples compensated and points added to keep the ball within its tolerance, in the last
// joined calculation (diagnostics).
void Rad_LastCounts(int64_t& samples, int64_t& refined);

// The current job table (tests and diagnostics); nullptr when no jobs exist.
RadJob* Rad_Jobs(int& count);
// Worker threads not yet joined.
int Rad_ThreadCount();
// Test seams for the next runs (-1: none): the start of job `failStartAt` fails as if the
// system refused a thread; job `abortAt` finds its abort flag set when it starts.
void Rad_TestFaults(int failStartAt, int abortAt);

int div_MaxTask();
int div_nCores();

// A new mesh of the top surface and every channel mesh of b (not the side wall); the caller
// owns it.
CTriangleMesh* bf_ConcatenateMeshes(BASE& b);
// The faces of that mesh, placed, three corners each, and the box of its vertices, without
// making the mesh.
void bf_PartFaces(const BASE& b, std::vector<CVec3>& corners, CVec3& lo, CVec3& hi);

// --- The calculation, driven by a front end --------------------------------------------------
// Start, then call timRadThreadTimer every 200 ms (letting the window run in between) until it
// returns true, then CalculateToolPath_Finish. CalculateToolPath does all three headless.

// Joins b's meshes and starts the jobs over path. true = failed: the calculation has already
// ended (path emptied).
bool CalculateToolPath_Start(BASE& b, const std::string& text, std::vector<DCRV3>& path);
// The same over a mesh the caller keeps (not changed except for its placement being baked).
bool CalculateToolPath_Start(CTriangleMesh* mesh, const std::string& text,
                             std::vector<DCRV3>& path);
// One timer tick: progress, ESC question, join. True when the calculation has ended.
bool timRadThreadTimer();
// After the end: path becomes the result (or empty when failed). true = failed.
bool CalculateToolPath_Finish(std::vector<DCRV3>& path);
// True between a successful start and the finish.
bool CalculateToolPath_Running();

// Headless driver: start, tick every 200 ms (sooner once all jobs are done) while the front
// end processes its events, finish. true = failed or aborted; path is then empty.
bool CalculateToolPath(BASE& b, const std::string& text, std::vector<DCRV3>& path);
bool CalculateToolPath(CTriangleMesh* mesh, const std::string& text, std::vector<DCRV3>& path);
