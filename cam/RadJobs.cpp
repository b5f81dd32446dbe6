/*
 * Compensates a path on worker threads. Rad_Init builds the cutter profile from cnc and the search
 * structure over the part. Rad_RunThreads hands the path to a RadPipeline and starts one thread
 * per RadJob. timRadThreadTimer then polls the progress, done and abort flags of the jobs from the
 * calling thread until Rad_ConcatenateThreads takes the joined result, and Rad_Term releases the
 * structure. All of this state is file-level, and the Start entry points refuse a new calculation
 * while calc.running is set.
 */
#include "cam/RadJobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/RadPipeline.h"
#include "cam/TComp.h"
#include "cam/ToolDef.h"
#include "core/FrontEnd.h"
#include "core/JobThread.h"
#include "core/Jobs.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "model/Base.h"

namespace {

std::unique_ptr<RadJob[]> radJobs;
int radJobCount = 0;
std::vector<JobThread> radThreads;
std::unique_ptr<RadPipeline> radPipe;
std::string radTitle;
TOOLDEF radTool;
double radStepAlong = 1.0;
// Set to 80 with data reduction and 100 without; passed to the pipeline as its progress split.
double radProgressSplit = 100.0;
// Extra stock added to cnc.materialLeft both in the tool profile and in the run parameters.
double radAllowance = 0.0;
RAD_PARMS radRun;
// Job count set by Rad_SetJobCount; 0 means the count comes from the registry and the core count.
int radJobOverride = 0;
// Test faults: the index of the job whose thread is made to fail to start, and the index of the
// job aborted before its thread starts. -1 disables each.
int radFailStartAt = -1;
int radAbortAt = -1;
int64_t radLastSamples = 0, radLastRefined = 0;

// The status bar runs 0..100 in steps of 100 (pbarStatus_Init with n = 100).
void StatusPercent(int pos) {
  // A position of 37 becomes 3700 on the bar's 0..10000 scale; values outside 0..100 are clamped
  // first.
  fe_Get().StatusSet(static_cast<int>(std::clamp(pos, 0, 100) * (10000.0 / 100.0)));
}

void JoinThreads() {
  for (JobThread& t : radThreads)
    if (t.joinable()) t.join();
  radThreads.clear();
}

// Threads are joined before the pipeline and the job table they point into are destroyed.
void FreeJobs() {
  JoinThreads();
  radPipe.reset();
  radJobs.reset();
  radJobCount = 0;
  CloseBars();
}

// Tool types refused in this build. Any other unlisted letter keeps the default profile and
// reaches the point-count check.
bool Unsupported(char type) {
  return type == 'C' || type == 'I' || type == 'S' || type == 'U' || type == 'W';
}

}  // namespace

int div_nCores() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown; one core is then assumed.
  return n == 0 ? 1 : static_cast<int>(n);
}

int div_MaxTask() { return 2 * div_nCores(); }

int Rad_JobCount() {
  // A wait for all workers is bounded on some systems; 64 is the classic limit.
  constexpr int kMaxJobs = 64;
  // An override skips the registry and the core count but is still capped at kMaxJobs.
  if (radJobOverride > 0) return std::min(radJobOverride, kMaxJobs);
  const int maxTask = div_MaxTask();
  // The registry value can lower the count but never raise it above twice the cores. With 8 cores
  // and a stored 4, the count is 4; a stored 0 or less still gives one job.
  int jobs = std::min(maxTask, reg_Get(regkey::UseTask, maxTask));
  if (jobs < 1) jobs = 1;
  return std::min(jobs, kMaxJobs);
}

// Any non-positive value clears the override.
void Rad_SetJobCount(int jobs) { radJobOverride = jobs > 0 ? jobs : 0; }

void Rad_SetAllowance(double mm) { radAllowance = mm > 0.0 ? mm : 0.0; }

void Rad_LastCounts(int64_t& samples, int64_t& refined) {
  samples = radLastSamples;
  refined = radLastRefined;
}

// Returns the live table, or null with count 0 once FreeJobs has run or before any run.
RadJob* Rad_Jobs(int& count) {
  count = radJobCount;
  return radJobs.get();
}

// Counts threads not yet joined; this is 0 after JoinThreads empties the list.
int Rad_ThreadCount() {
  int n = 0;
  for (const JobThread& t : radThreads) n += t.joinable() ? 1 : 0;
  return n;
}

void Rad_TestFaults(int failStartAt, int abortAt) {
  radFailStartAt = failStartAt;
  radAbortAt = abortAt;
}

namespace {

// The cutter profile for cnc, set up for the search structure. true = failed.
bool SetUpTool(const std::string& text) {
  radTitle = text;
  tdef_Init();
  const char type = cnc.toolType;
  // The allowance enlarges the profile, so the path keeps that much more stock.
  const double ml = cnc.materialLeft + radAllowance;
  radTool = TOOLDEF();
  switch (type) {
    case 'E': radTool = tdef_FlatEnd(cnc.toolRadius, ml); break;
    case 'R': radTool = tdef_BallEnd(cnc.toolRadius, ml, 0.05); break;
    case 'K':
      radTool = tdef_ConicFlatEnd(cnc.toolRadius, cnc.toolTopRadius, cnc.taperHeight, ml);
      break;
    case 'V':
      radTool = tdef_ConicBallEnd(cnc.toolRadius, cnc.toolTopRadius, cnc.taperHeight, ml, 0.05);
      break;
    default:
      if (Unsupported(type)) {
        eah_Message("Not supported tool in Basic");
        return true;
      }
  }
  if (radTool.count == 0) {
    eah_Message("Problem with tool definition (too few points)");
    return true;
  }
  // The ball end, the cutter of the milling setup, is compensated as the true ball; the chord
  // profile would let it cut up to its tolerance deep.
  if (type == 'R')
    TComp_srfInitBall(radTool, cnc.toolRadius + ml);
  else
    TComp_srfInit(radTool);
  TComp_srfSetJobs(Rad_JobCount());
  return false;
}

// The curvature limits follow the step along. A step of 0.5 gives a max angle of 0.1 (the cap) and
// max and fit lengths of 1.0; a step of 0.05 gives an angle of 0.05.
void SetSteps() {
  const double stepAlong = cnc.stepAlong;
  radStepAlong = stepAlong;
  radProgressSplit = cnc.dataReduction ? 80.0 : 100.0;
  cnc.kappaMaxAngle = std::min(stepAlong, 0.1);
  cnc.kappaMaxLength = 2.0 * stepAlong;
  cnc.kappaFitLength = 2.0 * stepAlong;
}

}  // namespace

bool Rad_Init(CTriangleMesh* mesh, double zFloor, const std::string& text) {
  // The search structure is built only after the tool is set up. Either failure returns true
  // without setting the steps.
  if (SetUpTool(text) || TComp_srfBuildSearchStructure(mesh, zFloor)) return true;
  SetSteps();
  return false;
}

bool Rad_Init(std::vector<CVec3>&& corners, const CVec3& lo, const CVec3& hi, double zFloor,
              const std::string& text) {
  if (SetUpTool(text) || TComp_srfBuildSearchStructure(std::move(corners), lo, hi, zFloor))
    return true;
  SetSteps();
  return false;
}

bool Rad_RunThreads(const std::vector<DCRV3>& path) {
  int jobs = Rad_JobCount();
  const int n = static_cast<int>(path.size());
  if (n < 2) return true;
  // With fewer points than jobs, each point gap gets one job: 5 points and 16 jobs give 4 jobs.
  if (n / jobs == 0) jobs = n - 1;  // fewer points than jobs

  // Close what a previous run left before the table is replaced.
  JoinThreads();
  // A non-positive step along falls back to 1.
  radRun.stepAlong = radStepAlong > 0.0 ? radStepAlong : 1.0;
  radRun.progressSplit = radProgressSplit;
  radRun.materialLeft = cnc.materialLeft + radAllowance;
  radRun.dataReduction = cnc.dataReduction;
  radRun.kappaMaxAngle = cnc.kappaMaxAngle;
  radRun.kappaMaxLength = cnc.kappaMaxLength;
  radRun.kappaFitLength = cnc.kappaFitLength;
  // The pipeline and the job table both outlive the threads. Each worker receives only the
  // pipeline pointer and its own job record.
  radPipe = std::make_unique<RadPipeline>(path, radRun, jobs);
  radJobs = std::make_unique<RadJob[]>(jobs);
  radJobCount = jobs;
  for (int i = 0; i < jobs; ++i) {
    radJobs[i].index = i;
    // The test abort flag is set before that job's thread exists.
    if (i == radAbortAt) radJobs[i].abort.store(true);
  }

  if (jobs == 1)
    pbarStatus_Init("Calculating tool path, 1 job..", 100);
  else
    pbarStatus_Init("Calculating tool path parallelized into " + std::to_string(jobs) + " jobs...",
                    100);
  ShowBars(radTitle + " (ESC to stop)...", static_cast<unsigned>(jobs));

  RadPipeline* pipe = radPipe.get();
  for (int i = 0; i < jobs; ++i) {
    bool started = false;
    if (i != radFailStartAt) {
      try {
        // This thread only waits for the jobs: they spread over every processor.
        radThreads.emplace_back([pipe, job = &radJobs[i]] { pipe->Work(*job); }, i + 1);
        started = true;
      } catch (const std::system_error&) {
        // Thread creation failure surfaces as std::system_error.
        started = false;
      }
    }
    if (!started) {
      eah_Message("Rad_RunThreads: Not able to run jobs");
      // Jobs that never started have nothing to wait for; the started ones are stopped.
      for (int j = 0; j < jobs; ++j) radJobs[j].abort.store(true);
      // One Withdraw for job i and each later job, none of which has a thread.
      for (int j = i; j < jobs; ++j) pipe->Withdraw();
      // FreeJobs joins the already started threads before the table goes.
      FreeJobs();
      pbarStatus_Term();
      return true;
    }
  }
  return false;
}

int Rad_GetThreadProgress(bool& escPressed) {
  long sum = 0;
  for (int j = 0; j < radJobCount; ++j) {
    // Relaxed loads suffice because progress only feeds the bars and the average.
    const int p = static_cast<int>(radJobs[j].progress.load(std::memory_order_relaxed));
    SetBarPos(j, p);
    sum += p;
  }
  escPressed = Abort();
  if (radJobCount == 0) return 0;
  // The rounded mean of the per-job percentages: 40, 55 and 61 give 52.
  return static_cast<int>(std::lround(static_cast<double>(sum) / radJobCount));
}

bool Rad_ThreadsDone() {
  for (int j = 0; j < radJobCount; ++j)
    if (!radJobs[j].done.load(std::memory_order_acquire)) return false;
  return true;
}

bool Rad_ThreadsAllOK() {
  for (int j = 0; j < radJobCount; ++j)
    if (radJobs[j].status.load(std::memory_order_relaxed) != 3) return false;
  return true;
}

void Rad_AbortThreads() {
  // Every flag is set before the join, which then waits for each thread to return.
  for (int j = 0; j < radJobCount; ++j) radJobs[j].abort.store(true);
  DisplayHint("Aborting calculation process, please wait...");
  try {
    JoinThreads();
  } catch (const std::system_error&) {
    eah_Message("Wait for all jobs to terminate failed");
    // A thread that cannot be joined must not outlive its job record.
    for (JobThread& t : radThreads)
      if (t.joinable()) t.detach();
    radThreads.clear();
  }
  FreeJobs();
  DisplayHintClear();
}

bool Rad_ConcatenateThreads(std::vector<DCRV3>& result) {
  CloseBars();
  result.clear();
  // The workers joined their blocks into one path already; it only changes hands.
  const size_t count = radPipe ? radPipe->Result().size() : 0;
  // The count is capped to fit the int that the bar takes.
  pbarStatus_Init("Concatenating jobs...", static_cast<int>(std::min<size_t>(count, 2000000000)));
  if (radPipe) {
    // Joined before the swap, so no worker still touches the result buffer.
    JoinThreads();
    radLastSamples = radPipe->SampleCount();
    // The refined count adds refined samples and refined keeps, for Rad_LastCounts.
    radLastRefined = radPipe->RefinedSamples() + radPipe->RefinedKeeps();
    // The swap hands the buffer over without copying; FreeJobs then destroys a pipeline with an
    // empty result.
    result.swap(radPipe->Result());
  }
  pbarStatus_Position(static_cast<int>(std::min<size_t>(count, 2000000000)));
  pbarStatus_Term();
  FreeJobs();
  return false;
}

void Rad_Term() {
  TComp_srfTerm();
  tdef_Term();
  radTool = TOOLDEF();
}

// The caller owns the returned mesh; normals and bounds are computed once every mesh is merged.
CTriangleMesh* bf_ConcatenateMeshes(BASE& b) {
  CTriangleMesh* mesh = new CTriangleMesh();
  CTriangleMesh* surface = b.surface;
  if (surface) mesh->Merge(surface);
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    CTriangleMesh* m = b.channel[i].mesh;
    if (m) mesh->Merge(m);
  }
  mesh->CalcFaceNormals();
  mesh->CalcMinMax();
  return mesh;
}

void bf_PartFaces(const BASE& b, std::vector<CVec3>& corners, CVec3& lo, CVec3& hi) {
  std::vector<const CTriangleMesh*> meshes;
  if (b.surface) meshes.push_back(b.surface);
  for (int i = 0; i < BASE_CHANNELS; ++i)
    if (b.channel[i].mesh) meshes.push_back(b.channel[i].mesh);
  // Every mesh's corners have their own place in the list, and the work is cut into equal
  // blocks across the meshes: the surface alone may outweigh the channels together. The box
  // holds every vertex, used by a face or not.
  const size_t n = meshes.size();
  // These are prefix sums giving where mesh k starts in the combined numbering. Meshes of 100 and
  // 50 faces give corner starts 0, 300 and 450.
  std::vector<size_t> firstVertex(n + 1, 0), firstCorner(n + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    firstVertex[k + 1] = firstVertex[k] + meshes[k]->vertices.size();
    firstCorner[k + 1] = firstCorner[k] + 3 * meshes[k]->faces.size();
  }
  corners.resize(firstCorner.back());
  constexpr size_t kBlock = 3 * 4096;
  // Blocks cover the longer of the two ranges, so one block index walks both. 450 corners with
  // kBlock 12288 fit in one block.
  const size_t blocks = (std::max(firstVertex.back(), firstCorner.back()) + kBlock - 1) / kBlock;
  // Each block's box starts inverted so the first vertex sets it. A block with no vertices keeps
  // the inverted box and never widens the total.
  std::vector<std::pair<CVec3, CVec3>> boxes(
      blocks, {CVec3(123456789, 123456789, 123456789), CVec3(-123456789, -123456789, -123456789)});
  // Calls work(k, from, to) for the parts of the item range [first, last) that fall in mesh k.
  auto perMesh = [&](const std::vector<size_t>& start, size_t first, size_t last, auto&& work) {
    // Clamping stops a block that runs past the end of the shorter range; when first reaches the
    // end, the loop does nothing.
    first = std::min(first, start.back());
    last = std::min(last, start.back());
    // upper_bound minus one finds the mesh that holds first and skips empty meshes. With starts 0,
    // 0, 300 and first = 0, it picks mesh 1.
    size_t k =
        static_cast<size_t>(std::upper_bound(start.begin(), start.end(), first) - start.begin()) -
        1;
    for (; first < last; ++k) {
      const size_t to = std::min(last, start[k + 1]);
      if (to > first) work(k, first - start[k], to - start[k]);
      first = to;
    }
  };
  // Placed as joining would place them: by each mesh's matrix, then by the joined mesh's own.
  const CTriangleMesh joined;
  std::atomic<size_t> next{0};
  // At most one job per block, and never more than Rad_JobCount.
  const int jobs =
      static_cast<int>(std::clamp<size_t>(blocks, 1, static_cast<size_t>(Rad_JobCount())));
  jobs_Run(jobs, [&](int) {
    // An atomic counter deals out blocks, so a free thread takes the next one. Each block writes
    // only its own box and its own slice of corners.
    for (size_t blk; (blk = next.fetch_add(1)) < blocks;) {
      const size_t first = blk * kBlock, last = first + kBlock;
      auto& [boxLo, boxHi] = boxes[blk];
      perMesh(firstVertex, first, last, [&](size_t k, size_t from, size_t to) {
        const CTriangleMesh* m = meshes[k];
        for (size_t v = from; v < to; ++v)
          vec_WidenBox(boxLo, boxHi, joined.TransVertex(m->TransVertex(m->vertices[v].pos)));
      });
      perMesh(firstCorner, first, last, [&](size_t k, size_t from, size_t to) {
        const CTriangleMesh* m = meshes[k];
        const int nv = static_cast<int>(m->vertices.size());
        CVec3* out = corners.data() + firstCorner[k];
        for (size_t c = from; c < to; ++c) {
          const int v = m->faces[c / 3].v[c % 3];
          // An index outside the vertex list yields a zero corner instead of a read past the list.
          out[c] =
              v >= 0 && v < nv ? joined.TransVertex(m->TransVertex(m->vertices[v].pos)) : CVec3();
        }
      });
    }
  });
  lo = CVec3(123456789, 123456789, 123456789);
  hi = CVec3(-123456789, -123456789, -123456789);
  // The per-block boxes are merged only after all jobs finish, so no box is shared between
  // threads.
  for (const auto& [boxLo, boxHi] : boxes) {
    lo = CVec3(std::min(lo.x, boxLo.x), std::min(lo.y, boxLo.y), std::min(lo.z, boxLo.z));
    hi = CVec3(std::max(hi.x, boxHi.x), std::max(hi.y, boxHi.y), std::max(hi.z, boxHi.z));
  }
}

// ---- The calculation ---------------------------------------------------------------------

namespace {

// State of the single calculation across Start, the timer ticks and Finish. running refuses
// re-entry, radDone ends the polling, radFailed selects EndFailed, and timerEnabled stops one tick
// from running inside another.
struct CALC {
  bool running = false;
  bool radDone = false;
  bool radFailed = false;
  bool timerEnabled = false;
  std::vector<DCRV3> radResult;
} calc;

// Each failure path ends here: the structure is released, running is cleared and the caller's path
// is emptied; returns true.
bool EndFailed(std::vector<DCRV3>& path) {
  Rad_Term();
  calc.running = false;
  calc.radResult.clear();
  path.clear();
  return true;
}

// Runs the jobs over path once the search structure is built.
bool Run(std::vector<DCRV3>& path) {
  calc.radDone = false;
  calc.radFailed = false;
  if (Rad_RunThreads(path)) {
    // Nothing runs: the calculation ends here instead of waiting for jobs.
    return EndFailed(path);
  }
  fe_Get().ProcessEvents();
  calc.running = true;
  calc.timerEnabled = true;
  return false;
}

}  // namespace

bool CalculateToolPath_Start(BASE& b, const std::string& text, std::vector<DCRV3>& path) {
  // A start while a calculation runs returns true and leaves both that calculation and path
  // untouched.
  if (calc.running) return true;
  calc.radResult.clear();
  bool failed;
  {
    std::vector<CVec3> corners;
    CVec3 lo, hi;
    bf_PartFaces(b, corners, lo, hi);
    failed = Rad_Init(std::move(corners), lo, hi, 0.0, text);
  }
  return failed ? EndFailed(path) : Run(path);
}

bool CalculateToolPath_Start(CTriangleMesh* mesh, const std::string& text,
                             std::vector<DCRV3>& path) {
  if (calc.running) return true;
  calc.radResult.clear();
  return Rad_Init(mesh, 0.0, text) ? EndFailed(path) : Run(path);
}

bool CalculateToolPath_Running() { return calc.running; }

// Returns true once polling should stop: nothing runs, the work already finished, or it finished
// during this tick. Returns false to keep ticking.
bool timRadThreadTimer() {
  if (!calc.running) return true;
  if (calc.radDone) return true;
  if (!calc.timerEnabled) return false;
  calc.timerEnabled = false;
  bool esc = false;
  const int pos = Rad_GetThreadProgress(esc);
  StatusPercent(pos);
  // The dialog defaults to No; declining lets the jobs go on, and the tick continues to the done
  // check.
  if (esc) {
    const MsgResult answer = eah_Ask("   Do you want to abort calculations?   ", "ESC was pressed",
                                     MsgButtons::YesNo, MsgIcon::Error, MsgResult::No);
    if (answer == MsgResult::Yes) {
      Rad_AbortThreads();
      calc.radDone = true;
      calc.radFailed = true;
      return true;
    }
  }
  if (Rad_ThreadsDone()) {
    if (Rad_ThreadsAllOK()) {
      Rad_ConcatenateThreads(calc.radResult);
      calc.radDone = true;
    } else {
      eah_Ask("Færdig men ikke OK", "VORN Base", MsgButtons::Ok, MsgIcon::None, MsgResult::Ok);
      // The jobs have ended; their threads are joined and the table freed.
      FreeJobs();
      calc.radFailed = true;
      calc.radDone = true;
    }
    return true;
  }
  // Re-enabled only after this tick's work, including any dialog, is over.
  calc.timerEnabled = true;
  return false;
}

bool CalculateToolPath_Finish(std::vector<DCRV3>& path) {
  // Without a running calculation, this reports failure and leaves path as it was.
  if (!calc.running) return true;
  if (!calc.radDone) {
    // Finishing early: the jobs are stopped and waited for.
    Rad_AbortThreads();
    calc.radFailed = true;
    calc.radDone = true;
  }
  pbarStatus_Term();
  if (calc.radFailed) return EndFailed(path);
  Rad_Term();
  calc.running = false;
  // Swapping and then shrinking frees the old contents of path instead of keeping them in calc.
  path.swap(calc.radResult);
  calc.radResult.clear();
  calc.radResult.shrink_to_fit();
  return false;
}

namespace {

// Polls on the calling thread: events run every 1 ms slice, and a timer tick runs every 200 ms or
// as soon as all jobs are done. Once a tick reports the end, Finish hands over the path or the
// failure.
bool Drive(std::vector<DCRV3>& path) {
  using clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::milliseconds(200);
  constexpr auto kSlice = std::chrono::milliseconds(1);
  auto next = clock::now() + kTick;
  for (;;) {
    fe_Get().ProcessEvents();
    // Joining as soon as every job is done saves up to one tick of idle waiting.
    if (clock::now() >= next || Rad_ThreadsDone()) {
      if (timRadThreadTimer()) break;
      next = clock::now() + kTick;
    }
    std::this_thread::sleep_for(kSlice);
  }
  return CalculateToolPath_Finish(path);
}

}  // namespace

bool CalculateToolPath(BASE& b, const std::string& text, std::vector<DCRV3>& path) {
  // A failed start has already emptied path through EndFailed, unless it was refused because a
  // calculation was running.
  if (CalculateToolPath_Start(b, text, path)) return true;
  return Drive(path);
}

bool CalculateToolPath(CTriangleMesh* mesh, const std::string& text, std::vector<DCRV3>& path) {
  if (CalculateToolPath_Start(mesh, text, path)) return true;
  return Drive(path);
}
