#include "cam/RadJobs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "TriMesh/TriangleMesh.h"
#include "app/core/FrontEnd.h"
#include "app/core/Reg.h"
#include "app/core/RegKeys.h"
#include "cam/Cnc.h"
#include "cam/Kappa.h"
#include "cam/TComp.h"
#include "cam/ToolDef.h"
#include "geometry/Polyline.h"
#include "model/Base.h"

namespace {

// What one run's workers read; fixed before the threads start.
struct RUN_PARMS {
  double stepAlong = 1.0;
  double progressSplit = 100.0;
  double materialLeft = 0.0;
  bool dataReduction = false;
  double kappaMaxAngle = 0.1;
  double kappaMaxLength = 2.0;
  double kappaFitLength = 2.0;
};

std::unique_ptr<RadJob[]> radJobs;
int radJobCount = 0;
std::vector<std::thread> radThreads;
std::string radTitle;
TOOLDEF radTool;
double radStepAlong = 1.0;
double radProgressSplit = 100.0;
RUN_PARMS radRun;
int radJobOverride = 0;
int radFailStartAt = -1;
int radAbortAt = -1;

// The status bar runs 0..100 in steps of 100 (pbarStatus_Init with n = 100).
void StatusPercent(int pos) {
  fe_Get().StatusSet(static_cast<int>(std::clamp(pos, 0, 100) * (10000.0 / 100.0)));
}

void JoinThreads() {
  for (std::thread& t : radThreads)
    if (t.joinable()) t.join();
  radThreads.clear();
}

void FreeJobs() {
  JoinThreads();
  radJobs.reset();
  radJobCount = 0;
  CloseBars();
}

// Curvature thinning of one job's output (at least 7 points). False when aborted.
bool ReduceJob(RadJob& job, const RUN_PARMS& rp) {
  std::vector<DCRV3>& out = job.output;
  const int n = static_cast<int>(out.size());
  std::vector<float> X(n), Y(n), Z(n), S(n);
  for (int i = 0; i < n; ++i) {
    X[i] = static_cast<float>(out[i].x);
    Y[i] = static_cast<float>(out[i].y);
    Z[i] = static_cast<float>(out[i].z);
    if (i == 0) {
      S[i] = 0.0f;
    } else {
      const double dx = out[i].x - out[i - 1].x, dy = out[i].y - out[i - 1].y,
                   dz = out[i].z - out[i - 1].z;
      S[i] = S[i - 1] + static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  }
  const double step = (100.0 - rp.progressSplit) / n;
  job.progress.store(rp.progressSplit + step, std::memory_order_relaxed);
  std::vector<char> keep(n, 0);
  double acc = 0.0, lastS = 0.0;
  for (int i = 0; i < n; ++i) {
    if (job.abort.load(std::memory_order_relaxed)) return false;
    const uint8_t fl = out[i].flag;
    if ((fl & CRV_SUBCRV) || i == 0 || i == n - 1 || (fl & CRV_MARK) ||
        (out[i + 1].flag & CRV_SUBCRV)) {
      keep[i] = 1;
    } else {
      int start = 0;
      if (i >= 2) {
        double sum = 0.0;
        for (int j = i - 1; j >= 1; --j) {
          sum += S[i] - S[j];
          if (sum >= rp.kappaFitLength) {
            start = j;
            break;
          }
        }
      }
      int end = i + 1;
      if (i + 1 < n - 1) {
        end = n;
        double sum = 0.0;
        for (int k = i + 1; k < n; ++k) {
          sum += S[k] - S[i];
          if (sum >= rp.kappaFitLength) {
            end = k;
            break;
          }
        }
      }
      if (end - start <= 4) {
        start = std::max(start - 2, 0);
        end = std::min(start + 6, n - 1);
      }
      const int c = std::min(end - start + 1, n - 1 - start);
      double kappa = 0.0;
      if (!kappa_Curvature(S.data(), X.data(), Y.data(), Z.data(), start, c, S[i], kappa)) {
        keep[i] = 1;
      } else {
        acc += kappa * (S[i] - S[i - 1]);
        if (acc > rp.kappaMaxAngle || S[i] - lastS > rp.kappaMaxLength) {
          keep[i] = 1;
          acc = 0.0;
          lastS = S[i];
        }
      }
    }
    job.progress.store(rp.progressSplit + (i + 2) * step, std::memory_order_relaxed);
  }
  std::vector<DCRV3> kept;
  kept.reserve(n);
  for (int i = 0; i < n; ++i)
    if (keep[i]) kept.push_back(out[i]);
  out.swap(kept);
  return true;
}

void Finish(RadJob& job, int status) {
  // A job of one point has no step to report; a finished bar shows full.
  if (status == 3) job.progress.store(100.0, std::memory_order_relaxed);
  job.status.store(status, std::memory_order_relaxed);
  // Everything the main thread reads is published by this release store.
  job.done.store(true, std::memory_order_release);
}

void Work(RadJob* jobPtr, const RUN_PARMS& rp) {
  RadJob& job = *jobPtr;
  std::vector<DCRV3>& in = job.input;
  std::vector<DCRV3>& out = job.output;
  const int size = static_cast<int>(in.size());
  if (size == 0) {
    Finish(job, 3);
    return;
  }
  if (job.index == 0) in[0].flag = CRV_SUBCRV;
  out.reserve(static_cast<size_t>(size) * 2);

  DCRV3 prev = in[0];
  prev.z = TComp_srfComp(prev) + rp.materialLeft;
  out.push_back(prev);
  for (int l = 1; l < size; ++l) {
    job.progress.store((l + 1) * rp.progressSplit / size, std::memory_order_relaxed);
    if (job.abort.load(std::memory_order_relaxed)) {
      Finish(job, 2);
      return;
    }
    DCRV3 cur = in[l];
    if (!(cur.flag & CRV_SUBCRV)) {
      const double dx = cur.x - prev.x, dy = cur.y - prev.y;
      const double k = std::trunc(std::sqrt(dx * dx + dy * dy) / rp.stepAlong);
      if (k >= 2.0 && k < 2e9) {
        const int ki = static_cast<int>(k);
        for (int s = 1; s < ki; ++s) {
          DCRV3 p;
          p.x = prev.x + dx * s / k;
          p.y = prev.y + dy * s / k;
          p.z = 0.0;
          p.flag = 0;
          p.z = TComp_srfComp(p) + rp.materialLeft;
          out.push_back(p);
        }
      }
    }
    cur.z = TComp_srfComp(cur) + rp.materialLeft;
    out.push_back(cur);
    prev = cur;
  }
  std::vector<DCRV3>().swap(in);
  div_RemovePointsOnLine(out);

  if (!rp.dataReduction) {
    Finish(job, 3);
    return;
  }
  if (out.size() <= 6) {
    job.progress.store(100.0, std::memory_order_relaxed);
    Finish(job, 3);
    return;
  }
  Finish(job, ReduceJob(job, rp) ? 3 : 2);
}

// A worker that runs out of memory ends as not finished normally instead of ending the
// process.
void Worker(RadJob* job, RUN_PARMS rp) {
  try {
    Work(job, rp);
  } catch (const std::exception&) {
    job->output.clear();
    Finish(*job, 2);
  }
}

bool Unsupported(char type) {
  return type == 'C' || type == 'I' || type == 'S' || type == 'U' || type == 'W';
}

}  // namespace

int div_nCores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

int div_MaxTask() { return 2 * div_nCores(); }

int Rad_JobCount() {
  // A wait for all workers is bounded on some systems; 64 is the classic limit.
  constexpr int kMaxJobs = 64;
  if (radJobOverride > 0) return std::min(radJobOverride, kMaxJobs);
  const int maxTask = div_MaxTask();
  int jobs = std::min(maxTask, reg_Get(regkey::UseTask, maxTask));
  if (jobs < 1) jobs = 1;
  return std::min(jobs, kMaxJobs);
}

void Rad_SetJobCount(int jobs) { radJobOverride = jobs > 0 ? jobs : 0; }

RadJob* Rad_Jobs(int& count) {
  count = radJobCount;
  return radJobs.get();
}

int Rad_ThreadCount() {
  int n = 0;
  for (const std::thread& t : radThreads) n += t.joinable() ? 1 : 0;
  return n;
}

void Rad_TestFaults(int failStartAt, int abortAt) {
  radFailStartAt = failStartAt;
  radAbortAt = abortAt;
}

bool Rad_Init(CTriangleMesh* mesh, double zFloor, const std::string& text) {
  radTitle = text;
  tdef_Init();
  const char type = cnc.toolType;
  radTool = TOOLDEF();
  switch (type) {
    case 'E': radTool = tdef_FlatEnd(cnc.toolRadius, cnc.materialLeft); break;
    case 'R': radTool = tdef_BallEnd(cnc.toolRadius, cnc.materialLeft, 0.05); break;
    case 'K':
      radTool =
          tdef_ConicFlatEnd(cnc.toolRadius, cnc.toolTopRadius, cnc.taperHeight, cnc.materialLeft);
      break;
    case 'V':
      radTool = tdef_ConicBallEnd(cnc.toolRadius, cnc.toolTopRadius, cnc.taperHeight,
                                  cnc.materialLeft, 0.05);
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
    TComp_srfInitBall(radTool, cnc.toolRadius + cnc.materialLeft);
  else
    TComp_srfInit(radTool);
  if (TComp_srfBuildSearchStructure(mesh, zFloor)) return true;

  const double stepAlong = cnc.stepAlong;
  radStepAlong = stepAlong;
  radProgressSplit = cnc.dataReduction ? 80.0 : 100.0;
  cnc.kappaMaxAngle = std::min(stepAlong, 0.1);
  cnc.kappaMaxLength = 2.0 * stepAlong;
  cnc.kappaFitLength = 2.0 * stepAlong;
  return false;
}

bool Rad_RunThreads(const std::vector<DCRV3>& path) {
  int jobs = Rad_JobCount();
  const int n = static_cast<int>(path.size());
  if (n < 2) return true;
  int per = n / jobs;
  if (per == 0) {
    jobs = n - 1;
    per = 1;
  }

  // Close what a previous run left before the table is replaced.
  JoinThreads();
  radJobs = std::make_unique<RadJob[]>(jobs);
  radJobCount = jobs;
  for (int i = 0; i < jobs; ++i) {
    RadJob& job = radJobs[i];
    const int first = i * per;
    const int last = (i == jobs - 1) ? n - 1 : first + per;  // overlap: next job's first
    job.input.assign(path.begin() + first, path.begin() + last + 1);
    job.index = i;
    if (i == radAbortAt) job.abort.store(true);
  }

  radRun.stepAlong = radStepAlong > 0.0 ? radStepAlong : 1.0;
  radRun.progressSplit = radProgressSplit;
  radRun.materialLeft = cnc.materialLeft;
  radRun.dataReduction = cnc.dataReduction;
  radRun.kappaMaxAngle = cnc.kappaMaxAngle;
  radRun.kappaMaxLength = cnc.kappaMaxLength;
  radRun.kappaFitLength = cnc.kappaFitLength;

  if (jobs == 1)
    pbarStatus_Init("Calculating tool path, 1 job..", 100);
  else
    pbarStatus_Init("Calculating tool path parallelized into " + std::to_string(jobs) + " jobs...",
                    100);
  ShowBars(radTitle + " (ESC to stop)...", static_cast<unsigned>(jobs));

  for (int i = 0; i < jobs; ++i) {
    bool started = false;
    if (i != radFailStartAt) {
      try {
        radThreads.emplace_back(Worker, &radJobs[i], radRun);
        started = true;
      } catch (const std::system_error&) {
        started = false;
      }
    }
    if (!started) {
      eah_Message("Rad_RunThreads: Not able to run jobs");
      // Jobs that never started have nothing to wait for; the started ones are stopped.
      for (int j = 0; j < jobs; ++j) radJobs[j].abort.store(true);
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
    const int p = static_cast<int>(radJobs[j].progress.load(std::memory_order_relaxed));
    SetBarPos(j, p);
    sum += p;
  }
  escPressed = Abort();
  if (radJobCount == 0) return 0;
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
  for (int j = 0; j < radJobCount; ++j) radJobs[j].abort.store(true);
  DisplayHint("Aborting calculation process, please wait...");
  try {
    JoinThreads();
  } catch (const std::system_error&) {
    eah_Message("Wait for all jobs to terminate failed");
    // A thread that cannot be joined must not outlive its job record.
    for (std::thread& t : radThreads)
      if (t.joinable()) t.detach();
    radThreads.clear();
  }
  FreeJobs();
  DisplayHintClear();
}

bool Rad_ConcatenateThreads(std::vector<DCRV3>& result) {
  CloseBars();
  size_t count = 0;
  for (int j = 0; j < radJobCount; ++j) count += radJobs[j].output.size();
  result.clear();
  result.reserve(count);
  pbarStatus_Init("Concatenating jobs...", static_cast<int>(std::min<size_t>(count, 2000000000)));
  long done = 0;
  for (int j = 0; j < radJobCount; ++j) {
    const std::vector<DCRV3>& out = radJobs[j].output;
    for (size_t k = (j == 0 ? 0 : 1); k < out.size(); ++k) {
      result.push_back(out[k]);
      pbarStatus_Position(static_cast<int>(++done), 1000);
    }
  }
  pbarStatus_Term();
  FreeJobs();
  return false;
}

void Rad_Term() {
  TComp_srfTerm();
  tdef_Term();
  radTool = TOOLDEF();
}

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

// ---- The calculation ---------------------------------------------------------------------

namespace {

struct CALC {
  bool running = false;
  bool radDone = false;
  bool radFailed = false;
  bool timerEnabled = false;
  std::vector<DCRV3> radResult;
  std::unique_ptr<CTriangleMesh> ownedMesh;
} calc;

bool EndFailed(std::vector<DCRV3>& path) {
  Rad_Term();
  calc.ownedMesh.reset();
  calc.running = false;
  calc.radResult.clear();
  path.clear();
  return true;
}

bool Start(CTriangleMesh* mesh, const std::string& text, std::vector<DCRV3>& path) {
  calc.radResult.clear();
  if (Rad_Init(mesh, 0.0, text)) return EndFailed(path);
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
  if (calc.running) return true;
  calc.ownedMesh.reset(bf_ConcatenateMeshes(b));
  return Start(calc.ownedMesh.get(), text, path);
}

bool CalculateToolPath_Start(CTriangleMesh* mesh, const std::string& text,
                             std::vector<DCRV3>& path) {
  if (calc.running) return true;
  calc.ownedMesh.reset();
  return Start(mesh, text, path);
}

bool CalculateToolPath_Running() { return calc.running; }

bool timRadThreadTimer() {
  if (!calc.running) return true;
  if (calc.radDone) return true;
  if (!calc.timerEnabled) return false;
  calc.timerEnabled = false;
  bool esc = false;
  const int pos = Rad_GetThreadProgress(esc);
  StatusPercent(pos);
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
  calc.timerEnabled = true;
  return false;
}

bool CalculateToolPath_Finish(std::vector<DCRV3>& path) {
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
  calc.ownedMesh.reset();
  calc.running = false;
  path.swap(calc.radResult);
  calc.radResult.clear();
  calc.radResult.shrink_to_fit();
  return false;
}

namespace {

bool Drive(std::vector<DCRV3>& path) {
  using clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::milliseconds(200);
  constexpr auto kSlice = std::chrono::milliseconds(20);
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
  if (CalculateToolPath_Start(b, text, path)) return true;
  return Drive(path);
}

bool CalculateToolPath(CTriangleMesh* mesh, const std::string& text, std::vector<DCRV3>& path) {
  if (CalculateToolPath_Start(mesh, text, path)) return true;
  return Drive(path);
}
