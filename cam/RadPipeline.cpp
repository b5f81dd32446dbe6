#include "cam/RadPipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "cam/Kappa.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "geometry/Polyline.h"

namespace {

// Items per block: small enough that the workers end a stage within one block of each other,
// large enough that taking a block costs nothing against its work.
constexpr int64_t kBlock = 256;
// Halvings of one move at most (1 mm down to below a micron).
constexpr int kMaxDepth = 24;

void Finish(RadJob& job, int status) {
  if (status == 3) job.progress.store(100.0, std::memory_order_relaxed);
  job.status.store(status, std::memory_order_relaxed);
  // Everything the main thread reads is published by this release store.
  job.done.store(true, std::memory_order_release);
}

}  // namespace

RadPipeline::RadPipeline(const std::vector<DCRV3>& path, const RAD_PARMS& rp, int workers)
    : rp_(rp), workers_(std::max(1, workers)), barrier_(workers_, Completion{this}) {
  // The samples of the whole path: every path point, and between two points that are not
  // separated by a new sub-curve, points every stepAlong where they lie more than two steps
  // apart.
  samples_.reserve(path.size() * 2);
  for (size_t l = 0; l < path.size(); ++l) {
    DCRV3 cur = path[l];
    if (l == 0) {
      cur.flag = CRV_SUBCRV;  // the path start is a separate move
    } else if (!(cur.flag & CRV_SUBCRV)) {
      const DCRV3& prev = path[l - 1];
      const double dx = cur.x - prev.x, dy = cur.y - prev.y;
      const double k = std::trunc(std::sqrt(dx * dx + dy * dy) / rp_.stepAlong);
      if (k >= 2.0 && k < 2e9) {
        const int ki = static_cast<int>(k);
        for (int s = 1; s < ki; ++s)
          samples_.push_back({prev.x + dx * s / k, prev.y + dy * s / k, 0.0, 0});
      }
    }
    samples_.push_back(cur);
  }
  const int64_t n = static_cast<int64_t>(samples_.size());
  items_[kCompensate] = n;
  for (auto& c : next_) c.store(0, std::memory_order_relaxed);
}

double RadPipeline::Tip(double x, double y) const {
  return TComp_srfComp(DCRV3{x, y, 0.0, 0}) + rp_.materialLeft;
}

bool RadPipeline::Clear(const DCRV3& a, const DCRV3& b) const {
  const double ml = rp_.materialLeft;
  return TComp_srfSweepClear(CVec3(a.x, a.y, a.z - ml), CVec3(b.x, b.y, b.z - ml),
                             rp_.gougeTolerance);
}

// Halves a move between two compensated points until each part keeps the ball within the
// tolerance, or the parts become too short to matter.
void RadPipeline::RefineMove(const DCRV3& a, const DCRV3& b, int depth, std::vector<INSERTED>& out,
                             int64_t after) const {
  if (Clear(a, b)) return;
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (depth >= kMaxDepth || dx * dx + dy * dy < rp_.refineFloor * rp_.refineFloor) return;
  DCRV3 m{a.x + 0.5 * dx, a.y + 0.5 * dy, 0.0, 0};
  m.z = Tip(m.x, m.y);
  RefineMove(a, m, depth + 1, out, after);
  out.push_back({after, m});
  RefineMove(m, b, depth + 1, out, after);
}

// The thinned move from kept point a to kept point b. When it cuts too deep, the farthest
// point that a reaches without cutting too deep is kept as well, and the rest of the move is
// taken from there (the fewest added points where the depth grows with the length of the
// move); a move between neighbouring points is refined by new points.
void RadPipeline::CheckMove(int64_t a, int64_t b, std::vector<INSERTED>& out) {
  while (b - a >= 2 && !Clear(dense_[a], dense_[b])) {
    int64_t lo = a + 2, hi = b - 1, best = a + 1;
    while (lo <= hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (Clear(dense_[a], dense_[mid])) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    if (best == a + 1) RefineMove(dense_[a], dense_[a + 1], 0, out, a);
    keep_[best] = 3;
    a = best;
  }
  if (b - a == 1) RefineMove(dense_[a], dense_[b], 0, out, a);
}

void RadPipeline::Block(int stage, int64_t first, int64_t last) {
  switch (stage) {
    case kCompensate:
      for (int64_t i = first; i < last; ++i) samples_[i].z = Tip(samples_[i].x, samples_[i].y);
      break;
    case kRefine: {
      std::vector<INSERTED>& out = inserted_[first / kBlock];
      for (int64_t i = first; i < last; ++i)
        if (!(samples_[i + 1].flag & CRV_SUBCRV))
          RefineMove(samples_[i], samples_[i + 1], 0, out, i);
      break;
    }
    case kCurvature: {
      const int64_t n = static_cast<int64_t>(dense_.size());
      for (int64_t i = first; i < last; ++i) {
        const uint8_t fl = dense_[i].flag;
        if ((fl & CRV_SUBCRV) || i == 0 || i == n - 1 || (fl & CRV_MARK) ||
            (dense_[i + 1].flag & CRV_SUBCRV)) {
          kind_[i] = 1;
          continue;
        }
        // The fitting window: about fitLength of arc on either side, never the last point.
        int64_t start = 0;
        if (i >= 2) {
          double sum = 0.0;
          for (int64_t j = i - 1; j >= 1; --j) {
            sum += S_[i] - S_[j];
            if (sum >= rp_.kappaFitLength) {
              start = j;
              break;
            }
          }
        }
        int64_t end = i + 1;
        if (i + 1 < n - 1) {
          end = n;
          double sum = 0.0;
          for (int64_t k = i + 1; k < n; ++k) {
            sum += S_[k] - S_[i];
            if (sum >= rp_.kappaFitLength) {
              end = k;
              break;
            }
          }
        }
        if (end - start <= 4) {
          start = std::max<int64_t>(start - 2, 0);
          end = std::min<int64_t>(start + 6, n - 1);
        }
        const int64_t c = std::min(end - start + 1, n - 1 - start);
        double kappa = 0.0;
        if (kappa_Curvature(S_.data(), X_.data(), Y_.data(), Z_.data(), static_cast<int>(start),
                            static_cast<int>(c), S_[i], kappa)) {
          kind_[i] = 0;
          kappa_[i] = kappa;
        } else {
          kind_[i] = 2;
        }
      }
      break;
    }
    case kCheck: {
      std::vector<INSERTED>& out = inserted_[first / kBlock];
      for (int64_t j = first; j < last; ++j)
        if (!(dense_[kept_[j + 1]].flag & CRV_SUBCRV)) CheckMove(kept_[j], kept_[j + 1], out);
      break;
    }
    default: break;
  }
}

void RadPipeline::Progress(RadJob& job, int stage, int64_t done) const {
  // A bar shows the stage and how much of an even share of it the worker has done.
  const double split = rp_.progressSplit;
  const double from[kStages] = {0.0, 0.85 * split, split, split + 0.5 * (100.0 - split)};
  const double to[kStages] = {0.85 * split, split, split + 0.5 * (100.0 - split), 100.0};
  const double share = static_cast<double>(items_[stage]) / workers_;
  const double part = share > 0.0 ? std::min(1.0, static_cast<double>(done) / share) : 1.0;
  job.progress.store(from[stage] + (to[stage] - from[stage]) * part, std::memory_order_relaxed);
}

bool RadPipeline::RunStage(int stage, RadJob& job, int64_t& done) {
  done = 0;
  for (;;) {
    if (job.abort.load(std::memory_order_relaxed)) return false;
    if (broken_.load(std::memory_order_relaxed)) return true;
    const int64_t first = next_[stage].fetch_add(kBlock, std::memory_order_relaxed);
    if (first >= items_[stage]) break;
    const int64_t last = std::min(first + kBlock, items_[stage]);
    Block(stage, first, last);
    done += last - first;
    Progress(job, stage, done);
  }
  Progress(job, stage, items_[stage]);
  return true;
}

void RadPipeline::Work(RadJob& job) noexcept {
  bool ok = true;
  try {
    for (int stage = 0; stage < kStages && ok; ++stage) {
      int64_t done = 0;
      ok = RunStage(stage, job, done);
      if (ok) barrier_.arrive_and_wait();
    }
  } catch (const std::exception&) {
    // Out of memory in a block: this worker's blocks are missing.
    broken_.store(true);
    ok = false;
  }
  if (!ok) {
    broken_.store(true);
    barrier_.arrive_and_drop();
  }
  // A result with missing parts must not pass as finished.
  Finish(job, ok && !broken_.load() ? 3 : 2);
}

void RadPipeline::Withdraw() {
  broken_.store(true);
  barrier_.arrive_and_drop();
}

// Runs on one worker when all have finished a stage, before any starts the next.
void RadPipeline::Completion::operator()() noexcept {
  RadPipeline& r = *self;
  try {
    r.Join();
  } catch (const std::exception&) {
    r.broken_.store(true);
  }
  ++r.phase_;
}

namespace {

// pts with the inserted points (each list in order, lists in block order) after the points
// they follow; only the points for which take() holds, and the inserted ones after them.
template <class INS, class TAKE>
std::vector<DCRV3> Merge(const std::vector<DCRV3>& pts, const std::vector<std::vector<INS>>& ins,
                         TAKE take) {
  size_t extra = 0;
  for (const auto& b : ins) extra += b.size();
  std::vector<DCRV3> out;
  out.reserve(pts.size() + extra);
  size_t blk = 0, k = 0;
  for (int64_t i = 0; i < static_cast<int64_t>(pts.size()); ++i) {
    if (take(i)) out.push_back(pts[i]);
    while (blk < ins.size()) {
      if (k == ins[blk].size()) {
        ++blk;
        k = 0;
        continue;
      }
      if (ins[blk][k].after != i) break;
      out.push_back(ins[blk][k++].p);
    }
  }
  return out;
}

}  // namespace

int64_t RadPipeline::Inserted() const {
  int64_t n = 0;
  for (const auto& b : inserted_) n += static_cast<int64_t>(b.size());
  return n;
}

void RadPipeline::Join() {
  if (broken_.load()) return;
  switch (phase_) {
    case kCompensate:
      if (!rp_.dataReduction) {
        // Every move between neighbouring samples is checked and refined.
        items_[kRefine] = std::max<int64_t>(static_cast<int64_t>(samples_.size()) - 1, 0);
        inserted_.resize(static_cast<size_t>((items_[kRefine] + kBlock - 1) / kBlock));
        break;
      }
      // With thinning only the moves that remain are checked: far fewer, and a thinned move
      // that keeps to the tolerance needs no refinement of the samples it passes.
      dense_.swap(samples_);
      div_RemovePointsOnLine(dense_);
      PrepareCurvature();
      break;
    case kRefine: {
      refined_ = Inserted();
      result_ = Merge(samples_, inserted_, [](int64_t) { return true; });
      std::vector<DCRV3>().swap(samples_);
      std::vector<std::vector<INSERTED>>().swap(inserted_);
      div_RemovePointsOnLine(result_);
      break;
    }
    case kCurvature: {
      const int64_t n = static_cast<int64_t>(dense_.size());
      if (n == 0) break;
      keep_.assign(n, 0);
      if (n <= 6) {
        // Too short to thin: every point stays.
        std::fill(keep_.begin(), keep_.end(), 1);
      } else {
        // The running decision: curvature and length since the last kept point.
        double acc = 0.0, lastS = 0.0;
        for (int64_t i = 0; i < n; ++i) {
          if (kind_[i] != 0) {
            keep_[i] = 1;
            continue;
          }
          acc += kappa_[i] * (S_[i] - S_[i - 1]);
          if (acc > rp_.kappaMaxAngle || S_[i] - lastS > rp_.kappaMaxLength) {
            keep_[i] = 1;
            acc = 0.0;
            lastS = S_[i];
          }
        }
      }
      std::vector<double>().swap(kappa_);
      std::vector<int8_t>().swap(kind_);
      std::vector<float>().swap(X_);
      std::vector<float>().swap(Y_);
      std::vector<float>().swap(Z_);
      std::vector<float>().swap(S_);
      for (int64_t i = 0; i < n; ++i)
        if (keep_[i]) kept_.push_back(i);
      items_[kCheck] = std::max<int64_t>(static_cast<int64_t>(kept_.size()) - 1, 0);
      inserted_.resize(static_cast<size_t>((items_[kCheck] + kBlock - 1) / kBlock));
      break;
    }
    case kCheck: {
      if (dense_.empty()) break;
      refined_ = Inserted();
      for (uint8_t k : keep_) refinedKeeps_ += k == 3 ? 1 : 0;
      result_ = Merge(dense_, inserted_, [this](int64_t i) { return keep_[i] != 0; });
      std::vector<DCRV3>().swap(dense_);
      std::vector<std::vector<INSERTED>>().swap(inserted_);
      break;
    }
    default: break;
  }
}

void RadPipeline::PrepareCurvature() {
  const int64_t n = static_cast<int64_t>(dense_.size());
  if (n <= 6) {
    items_[kCurvature] = 0;
    return;
  }
  X_.resize(n);
  Y_.resize(n);
  Z_.resize(n);
  S_.resize(n);
  for (int64_t i = 0; i < n; ++i) {
    X_[i] = static_cast<float>(dense_[i].x);
    Y_[i] = static_cast<float>(dense_[i].y);
    Z_[i] = static_cast<float>(dense_[i].z);
    if (i == 0) {
      S_[i] = 0.0f;
    } else {
      const double dx = dense_[i].x - dense_[i - 1].x, dy = dense_[i].y - dense_[i - 1].y,
                   dz = dense_[i].z - dense_[i - 1].z;
      S_[i] = S_[i - 1] + static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  }
  kappa_.assign(n, 0.0);
  kind_.assign(n, 0);
  items_[kCurvature] = n;
}
