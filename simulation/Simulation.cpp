#include "simulation/Simulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "cam/Cnc.h"
#include "core/FrontEnd.h"
#include "core/JobThread.h"
#include "core/Reg.h"
#include "core/RegKeys.h"

namespace {

struct Cell {
  double x = 0.0;
  double y = 0.0;
  // Lowered by several jobs at once, always to the minimum (see LowerTo).
  std::atomic<double> z{0.0};
};

struct Row {
  double y = 0.0;
  std::unique_ptr<Cell[]> cells;
  int count = 0;
};

std::vector<Row> rawstock;
std::vector<double> rowY;  // rawstock[j].y, for the binary search of the worker

double toolR = 0.0;
double toolR2 = 0.0;
std::string jobTitle;
int jobRequest = 0;
int failStartAt = -1;  // test hook: the thread of this job index cannot be created

std::vector<std::unique_ptr<SIMU_JOB>> jobs;
std::vector<JobThread> threads;

// Heights only ever go down; a compare-and-swap loop makes the final value the minimum
// over all segments whatever order the jobs reach a cell in.
bool LowerTo(std::atomic<double>& z, double h) {
  double cur = z.load(std::memory_order_relaxed);
  while (h < cur) {
    if (z.compare_exchange_weak(cur, h, std::memory_order_relaxed)) return true;
  }
  return false;
}

// Lowest point of the ball whose tip is at e, above a point at squared distance d2 from e.
bool BallBottom(double d2, double ze, double R, double& h) {
  const double rest = R * R - d2;
  if (rest < 0.0) return false;
  h = ze + R - std::sqrt(rest);
  return true;
}

int MaxJobs() { return reg_DefaultUseTask(); }

void ReleaseJobs() {
  if (jobs.empty() && threads.empty()) return;
  CloseBars();
  for (JobThread& t : threads)
    if (t.joinable()) t.join();
  threads.clear();
  jobs.clear();
}

// Segments not yet milled, over all jobs: a job's thread ends once the work of every job is
// done, so no job reports done while a helper still mills part of its path.
std::atomic<size_t> segmentsLeft{0};
constexpr size_t kBlock = 256;  // segments claimed at a time

void MillSegments(const Crv3& p, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const DCRV3& a = p[i - 1];
    const DCRV3& b = p[i];
    if (b.flag & CRV_SUBCRV) continue;  // a separate move, not a cut
    // By value: the packed fields must not bind to references (std::min).
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const double xmin = std::min(ax, bx) - toolR;
    const double xmax = std::max(ax, bx) + toolR;
    const double ymin = std::min(ay, by) - toolR;
    const double ymax = std::max(ay, by) + toolR;
    const size_t firstRow = std::lower_bound(rowY.begin(), rowY.end(), ymin) - rowY.begin();
    for (size_t j = firstRow; j < rawstock.size() && rawstock[j].y <= ymax; ++j) {
      const Row& row = rawstock[j];
      const Cell* cells = row.cells.get();
      // First cell in reach (cells ascend in x).
      int lo = 0, hi = row.count;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (cells[mid].x < xmin)
          lo = mid + 1;
        else
          hi = mid;
      }
      for (int k = lo; k < row.count && cells[k].x <= xmax; ++k)
        vmill_BallEnd(static_cast<int>(j), k, a, b);
    }
  }
}

// Claims the next block of the job's segments [from, to); its bar shows the last one claimed.
bool Claim(SIMU_JOB& job, size_t& from, size_t& to) {
  const size_t n = job.path.size();
  from = job.next.fetch_add(kBlock, std::memory_order_relaxed);
  if (from >= n) return false;
  to = std::min(n, from + kBlock);
  const double p = std::floor(static_cast<double>(to - 1) * 100.0 / static_cast<double>(n));
  double shown = job.progress.load(std::memory_order_relaxed);
  while (p > shown && !job.progress.compare_exchange_weak(shown, p, std::memory_order_relaxed)) {
  }
  return true;
}

// The job's status (3 ran through, 2 stopped) and then, as its very last write, done.
void EndJob(SIMU_JOB& job, int32_t status) {
  job.status.store(status, std::memory_order_relaxed);
  job.done.store(true, std::memory_order_release);
}

// Each job's thread mills its own slice first and then helps with what is left of the
// others, so the jobs end together however the work lies along the path. Heights only go
// down, so the stock is the same whichever thread mills a segment.
void Worker(SIMU_JOB* job) {
  const size_t J = jobs.size();
  for (size_t k = 0; k < J; ++k) {
    SIMU_JOB& slice = *jobs[(static_cast<size_t>(job->index) + k) % J];
    size_t from, to;
    while (Claim(slice, from, to)) {
      if (job->abort.load(std::memory_order_relaxed)) return EndJob(*job, 2);
      MillSegments(slice.path, from, to);
      segmentsLeft.fetch_sub(to - from, std::memory_order_acq_rel);
    }
  }
  while (segmentsLeft.load(std::memory_order_acquire) > 0) {
    if (job->abort.load(std::memory_order_relaxed)) return EndJob(*job, 2);
    std::this_thread::yield();
  }
  EndJob(*job, 3);
}

}  // namespace

void simu_NewRawstock(double r, double s, double z) {
  rawstock.clear();
  rowY.clear();
  if (!(s > 0.0) || r < 0.0) return;
  const double r2 = r * r;
  std::vector<double> xs;
  for (double y = -r; y <= r; y += s) {
    xs.clear();
    for (double x = -r; x <= r; x += s)
      if (r2 >= x * x + y * y) xs.push_back(x);
    if (xs.empty()) continue;
    Row row;
    row.y = y;
    row.count = static_cast<int>(xs.size());
    row.cells = std::make_unique<Cell[]>(xs.size());
    for (size_t k = 0; k < xs.size(); ++k) {
      row.cells[k].x = xs[k];
      row.cells[k].y = y;
      row.cells[k].z.store(z, std::memory_order_relaxed);
    }
    rowY.push_back(y);
    rawstock.push_back(std::move(row));
  }
}

int simu_RowCount() { return static_cast<int>(rawstock.size()); }

int simu_CellCount(int row) { return rawstock[row].count; }

DCRV3 simu_Cell(int row, int cell) {
  const Cell& c = rawstock[row].cells[cell];
  return DCRV3{c.x, c.y, c.z.load(std::memory_order_relaxed), 0};
}

void simu_InitTool(double toolRadius, const std::string& title) {
  jobTitle = title;
  toolR = toolRadius;
  toolR2 = toolRadius * toolRadius;
}

void simu_Init(const PARM& parm, const std::string& title) {
  simu_InitTool(parm.toolRadius, title);
}

void simu_SetJobRequest(int n) { jobRequest = n < 0 ? 0 : n; }

bool vmill_SweptHeight(double cx, double cy, double cz, const DCRV3& a, const DCRV3& b, double R,
                       double& h) {
  if (a.z >= cz && b.z >= cz) return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double px = cx - a.x, py = cy - a.y;
  if (dx == 0.0 && dy == 0.0) {
    const DCRV3& e = b.z > a.z ? a : b;
    const double ex = cx - e.x, ey = cy - e.y;
    if (!BallBottom(ex * ex + ey * ey, e.z, R, h)) return false;
    return h < cz;
  }
  // The vertical line through the cell against the cylinder of radius R about the tip line,
  // in a form without cancellation: disc/4 = (H^2 R^2 - (p x u)^2) / L^2.
  const double dz = b.z - a.z;
  const double H2 = dx * dx + dy * dy;
  const double L2 = H2 + dz * dz;
  const double dot = px * dx + py * dy;
  const double cross = px * dy - py * dx;
  const double rest = H2 * R * R - cross * cross;
  if (rest < 0.0) return false;
  if (rest == 0.0) {
    // Tangent to the cylinder: the touching height counts only between the end heights,
    // and only where the line touches the segment itself, not its extension.
    const double tau = dot * dz / H2;
    const double t = (dot + dz * tau) / L2;
    h = tau + R + a.z;
    if (t < 0.0 || t > 1.0 || !(a.z <= h && h <= b.z)) return false;
  } else {
    const double tau = (dot * dz - std::sqrt(L2) * std::sqrt(rest)) / H2;  // lower root
    const double t = (dot + dz * tau) / L2;  // contact along the segment, 0 at a, 1 at b
    const double da2 = px * px + py * py;
    const double bx = cx - b.x, by = cy - b.y;
    const double db2 = bx * bx + by * by;
    if (t < 0.0) {
      if (!BallBottom(da2, a.z, R, h)) return false;
    } else if (t > 1.0) {
      if (!BallBottom(db2, b.z, R, h)) return false;
    } else {
      h = a.z + tau + R;
    }
  }
  return h < cz;
}

bool vmill_BallEnd(int row, int cell, const DCRV3& p0, const DCRV3& p1) {
  Cell& c = rawstock[row].cells[cell];
  double h = 0.0;
  if (!vmill_SweptHeight(c.x, c.y, c.z.load(std::memory_order_relaxed), p0, p1, toolR, h))
    return false;
  return LowerTo(c.z, h);
}

int simu_JobCount(size_t n) {
  const int m = MaxJobs();
  // An explicit request is honoured (up to the classic limit of one wait for all threads);
  // the setting is capped at twice the processors.
  int j = jobRequest > 0 ? std::min(jobRequest, 64) : std::min(reg_Get(regkey::UseTask, m), m);
  if (j < 1) j = 1;
  if (n < 2) return 0;
  if (n / static_cast<size_t>(j) == 0) j = static_cast<int>(n) - 1;
  return j;
}

void simu_RunThreads(const Crv3& path) {
  const size_t n = path.size();
  const int J = simu_JobCount(n);
  if (J == 0) return;
  const size_t q = n / static_cast<size_t>(J);
  // Threads of a finished previous run that were not released yet.
  ReleaseJobs();
  for (int i = 0; i < J; ++i) {
    auto job = std::make_unique<SIMU_JOB>();
    const size_t from = static_cast<size_t>(i) * q;
    const size_t count = i < J - 1 ? q + 1 : n - from;  // + the first point of the next job
    job->path.assign(path.begin() + static_cast<std::ptrdiff_t>(from),
                     path.begin() + static_cast<std::ptrdiff_t>(from + count));
    job->index = i;
    jobs.push_back(std::move(job));
  }
  size_t segments = 0;
  for (const auto& job : jobs) segments += job->path.size() - 1;
  segmentsLeft.store(segments, std::memory_order_relaxed);
  if (J == 1) {
    pbarStatus_Init("Simulation, 1 job..", 100);
  } else {
    char text[96];
    std::snprintf(text, sizeof text, "Simulating parallelized into %i jobs...", J);
    pbarStatus_Init(text, 100);
  }
  ShowBars(jobTitle + " (ESC to stop)...", static_cast<unsigned>(J));
  for (auto& job : jobs) {
    try {
      if (static_cast<int>(threads.size()) == failStartAt)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      // This thread only waits for the jobs: they spread over every processor.
      threads.emplace_back([j = job.get()] { Worker(j); }, static_cast<int>(threads.size()) + 1);
    } catch (const std::system_error&) {
      // The jobs that did not start will never report; mark them so the run can end.
      eah_Message("Simu_RunThreads: Not able to run jobs");
      for (size_t i = threads.size(); i < jobs.size(); ++i) EndJob(*jobs[i], 2);
      return;
    }
  }
}

int simu_GetThreadProgress(bool& abortRequested) {
  double sum = 0.0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const int p = static_cast<int>(jobs[i]->progress.load(std::memory_order_relaxed));
    SetBarPos(static_cast<int>(i), p);
    sum += p;
  }
  abortRequested = Abort();
  if (jobs.empty()) return 0;
  const double mean = sum / static_cast<double>(jobs.size());
  return static_cast<int>(mean >= 0 ? std::floor(mean + 0.5) : std::ceil(mean - 0.5));
}

bool simu_ThreadsDone() {
  for (const auto& job : jobs)
    if (!job->done.load(std::memory_order_acquire)) return false;
  return true;
}

void simu_AbortThreads() {
  for (auto& job : jobs) job->abort.store(true, std::memory_order_relaxed);
  DisplayHint("Aborting calculation process, please wait...");
  bool waitFailed = false;
  for (JobThread& t : threads) {
    if (!t.joinable()) continue;
    try {
      t.join();
    } catch (const std::system_error&) {
      waitFailed = true;
    }
  }
  if (waitFailed) eah_Message("Wait for all jobs to terminate failed");
  ReleaseJobs();
  DisplayHintClear();
}

void simu_Term() {
  ReleaseJobs();
  DisplayHintClear();
}

int simu_JobsHeld() { return static_cast<int>(jobs.size()); }

int simu_JobStatus(int i) { return jobs[i]->status.load(std::memory_order_relaxed); }

void simu_TestFailThreadStart(int job) { failStartAt = job; }

bool simu_ThreadsAllOK() {
  for (const auto& job : jobs)
    if (job->status.load(std::memory_order_relaxed) != 3) return false;
  return true;
}
