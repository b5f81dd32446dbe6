#include "Delauney/PlanarGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "core/FrontEnd.h"
#include "core/Jobs.h"
#include "core/Reg.h"
#include "core/RegKeys.h"

namespace PlanarGeometry {

// ---------------------------------------------------------------------------------------------
// Working set storage

void CTriangleMesh2::ReserveTriangles(std::size_t n) {
  triangles.reserve(n);
  std::size_t room = 0;
  for (std::size_t i = current_; i < blocks_.size(); ++i) room += blocks_[i].size - blocks_[i].used;
  if (room >= n) return;
  Block b;
  b.size = n - room;
  b.tris.reset(new CTri2[b.size]);
  blocks_.push_back(std::move(b));
}

CTri2* CTriangleMesh2::NewTri() {
  while (current_ < blocks_.size() && blocks_[current_].used == blocks_[current_].size) ++current_;
  if (current_ == blocks_.size()) {
    Block b;
    b.size = std::max<std::size_t>(4096, triangles.size() / 2);
    b.tris.reset(new CTri2[b.size]);
    blocks_.push_back(std::move(b));
  }
  CTri2* t = &blocks_[current_].tris[blocks_[current_].used++];
  triangles.push_back(t);
  return t;
}

void CTriangleMesh2::ClearTriangles() {
  triangles.clear();
  for (Block& b : blocks_) b.used = 0;
  current_ = 0;
}

void CTriangleMesh2::Adopt(CTriangleMesh2& other) {
  triangles.insert(triangles.end(), other.triangles.begin(), other.triangles.end());
  other.triangles.clear();
  // Behind this set's own blocks: new triangles go to them first.
  for (Block& b : other.blocks_) blocks_.push_back(std::move(b));
  other.blocks_.clear();
  other.current_ = 0;
}

std::size_t CTriangleMesh2::RealTriangleCount() const {
  std::size_t n = 0;
  for (const CTri2* t : triangles) n += !t->IsGhost();
  return n;
}

// ---------------------------------------------------------------------------------------------
// Divide and conquer with alternating cuts

namespace {

inline bool KeyLess(const CVertex2* a, const CVertex2* b, int axis) {
  if (axis == 0) return a->x < b->x || (a->x == b->x && a->y < b->y);
  return a->y < b->y || (a->y == b->y && a->x < b->x);
}

inline double Dist2(const CVertex2* a, const CVertex2* b) {
  const double dx = a->x - b->x, dy = a->y - b->y;
  return dx * dx + dy * dy;
}

inline int SlotOf(const CTri2* t, const CTri2* n) {
  return t->nbr[0] == n ? 0 : (t->nbr[1] == n ? 1 : (t->nbr[2] == n ? 2 : -1));
}

// The two hull ghosts a merge made: the base edge it started from and the edge it closed with.
struct Hull {
  CTri2* first = nullptr;
  CTri2* last = nullptr;
};

// Point sets from this size on have their two halves triangulated by two threads.
constexpr std::size_t kParallelPoints = 20000;

class Triangulator {
 public:
  Triangulator(CTriangleMesh2& work, CBasic2Dpred_Rob& pred)
      : work_(work), pred_(pred), stop_(&ownStop_) {}

  // Returns a hull ghost, or nullptr when cancelled (pred.aborted) or when the predicates
  // contradicted each other (`failed`).
  CTri2* Run() {
    CVertex2* lo = work_.vertices.data();
    const std::size_t n = work_.vertices.size();
    CTri2* hull = n >= kParallelPoints && std::thread::hardware_concurrency() > 1
                      ? RunInTwoHalves(lo, lo + n)
                      : Step(lo, lo + n, 0, 0, true).first;
    if (stop_->load()) pred_.aborted = true;
    return hull;
  }
  bool failed = false;

 private:
  // The first cut of Step, its halves on two threads. The second half's triangles come from
  // a set of their own, appended after the first half's: the list of triangles is the one
  // a single thread makes.
  CTri2* RunInTwoHalves(CVertex2* lo, CVertex2* hi) {
    const std::size_t n = static_cast<std::size_t>(hi - lo);
    CVertex2* mid = lo + (n + 1) / 2;
    CTriangleMesh2 side;
    side.ReserveTriangles(static_cast<std::size_t>(1.05 * static_cast<double>(n)) + 16);
    Triangulator other(side, pred_);
    other.stop_ = stop_;
    other.report_ = false;
    Hull left, right;
    jobs_Run(2, [&](int half) {
      if (half == 0)
        left = Step(lo, mid, 1, 0, false);
      else
        right = other.Step(mid, hi, 1, 0, false);
    });
    failed = failed || other.failed;
    work_.Adopt(side);
    if (stop_->load() || failed || !left.first || !right.first) return nullptr;
    CTri2* gl = WalkToMax(left.first, 0);
    CTri2* gr = WalkToMin(right.last, 0);
    return Merge(gl, gr, 16 * n + 64).first;
  }

  double O(const CVertex2* a, const CVertex2* b, const CVertex2* c) const {
    return pred_.Orient2D(*a, *b, *c);
  }
  double C(const CVertex2* a, const CVertex2* b, const CVertex2* c, const CVertex2* d) const {
    return pred_.InCircle2D(*a, *b, *c, *d);
  }

  CTri2* Ghost(CVertex2* a, CVertex2* b) {
    CTri2* t = work_.NewTri();
    t->corner[0] = a;
    t->corner[1] = b;
    t->corner[2] = nullptr;
    t->nbr[0] = t->nbr[1] = t->nbr[2] = nullptr;
    return t;
  }

  Hull Base2(CVertex2* p, CVertex2* q) {
    CTri2* g = Ghost(p, q);
    CTri2* h = Ghost(q, p);
    g->nbr[0] = g->nbr[1] = g->nbr[2] = h;
    h->nbr[0] = h->nbr[1] = h->nbr[2] = g;
    return {g, g};
  }

  Hull Base3(CVertex2* p0, CVertex2* p1, CVertex2* p2) {
    const double o = O(p0, p1, p2);
    if (o != 0.0) {
      if (o < 0) std::swap(p1, p2);
      CTri2* t = work_.NewTri();
      t->corner[0] = p0;
      t->corner[1] = p1;
      t->corner[2] = p2;
      CTri2* g2 = Ghost(p1, p0);  // across corner 2
      CTri2* g0 = Ghost(p2, p1);  // across corner 0
      CTri2* g1 = Ghost(p0, p2);  // across corner 1
      t->nbr[0] = g0;
      t->nbr[1] = g1;
      t->nbr[2] = g2;
      g0->nbr[2] = g1->nbr[2] = g2->nbr[2] = t;
      // Clockwise around the hull: p1 -> p0 -> p2 -> p1.
      g2->nbr[0] = g1;
      g1->nbr[1] = g2;
      g1->nbr[0] = g0;
      g0->nbr[1] = g1;
      g0->nbr[0] = g2;
      g2->nbr[1] = g0;
      return {g2, g2};
    }
    // Collinear: the chain p0 - p1 - p2 seen from both sides.
    CTri2* a = Ghost(p0, p1);
    CTri2* b = Ghost(p1, p2);
    CTri2* c = Ghost(p2, p1);
    CTri2* d = Ghost(p1, p0);
    a->nbr[0] = b;
    b->nbr[1] = a;
    b->nbr[0] = c;
    c->nbr[1] = b;
    c->nbr[0] = d;
    d->nbr[1] = c;
    d->nbr[0] = a;
    a->nbr[1] = d;
    a->nbr[2] = d;
    d->nbr[2] = a;
    b->nbr[2] = c;
    c->nbr[2] = b;
    return {a, a};
  }

  // Ghost whose corner[0] is the hull vertex largest in the axis order (the hull is convex,
  // so the order is unimodal around it).
  static CTri2* WalkToMax(CTri2* g, int axis) {
    if (KeyLess(g->corner[0], g->corner[1], axis)) {
      do g = g->nbr[0];
      while (KeyLess(g->corner[0], g->corner[1], axis));
    } else {
      while (KeyLess(g->corner[0], g->nbr[1]->corner[0], axis)) g = g->nbr[1];
    }
    return g;
  }
  // Ghost whose corner[1] is the hull vertex smallest in the axis order.
  static CTri2* WalkToMin(CTri2* g, int axis) {
    if (KeyLess(g->corner[0], g->corner[1], axis)) {
      do g = g->nbr[1];
      while (KeyLess(g->corner[0], g->corner[1], axis));
    } else {
      while (KeyLess(g->nbr[0]->corner[1], g->corner[1], axis)) g = g->nbr[0];
    }
    return g;
  }

  Hull Step(CVertex2* lo, CVertex2* hi, int axis, int rangeAxis, bool sorted);
  Hull Merge(CTri2* gl, CTri2* gr, std::size_t budget);

  CTriangleMesh2& work_;
  CBasic2Dpred_Rob& pred_;
  std::atomic<bool> ownStop_{false};
  std::atomic<bool>* stop_;  // ESC: shared by the threads of one run
  bool report_ = true;
  // The bar moves and ESC is read each time another kPollEvery triangles are made.
  static constexpr std::size_t kPollEvery = 10000;
  std::size_t nextPoll_ = kPollEvery;
};

Hull Triangulator::Step(CVertex2* lo, CVertex2* hi, int axis, int rangeAxis, bool sorted) {
  // Only the thread that started the work talks to the front end.
  if (axis == 1 && report_ && work_.triangles.size() >= nextPoll_) {
    const std::size_t made = work_.triangles.size();
    nextPoll_ = (made / kPollEvery + 1) * kPollEvery;
    if (pbarStatus_Position(static_cast<int>(made))) stop_->store(true);
  }
  if (stop_->load(std::memory_order_relaxed) || failed) return {};
  const std::size_t n = static_cast<std::size_t>(hi - lo);
  if (n == 2) return Base2(lo, lo + 1);
  if (n == 3) {
    // The three in the order of the range's last sort, so a collinear middle is in the middle.
    auto less = [rangeAxis](const CVertex2& a, const CVertex2& b) {
      return KeyLess(&a, &b, rangeAxis);
    };
    if (!sorted || rangeAxis != axis) {
      if (less(lo[1], lo[0])) std::swap(lo[0], lo[1]);
      if (less(lo[2], lo[1])) std::swap(lo[1], lo[2]);
      if (less(lo[1], lo[0])) std::swap(lo[0], lo[1]);
    }
    return Base3(lo, lo + 1, lo + 2);
  }
  CVertex2* mid = lo + (n + 1) / 2;
  if (!sorted) {
    if (axis == 0)
      std::nth_element(lo, mid, hi, [](const CVertex2& a, const CVertex2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
      });
    else
      std::nth_element(lo, mid, hi, [](const CVertex2& a, const CVertex2& b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
      });
  }
  const Hull left = Step(lo, mid, 1 - axis, axis, false);
  const Hull right = Step(mid, hi, 1 - axis, axis, false);
  if (stop_->load(std::memory_order_relaxed) || failed || !left.first || !right.first) return {};
  // A half cut the other way ended its merge near the side this cut needs on one of its
  // two closing ghosts; start the hull walk there.
  CTri2* gl = WalkToMax(axis == 0 ? left.first : left.last, axis);
  CTri2* gr = WalkToMin(axis == 0 ? right.last : right.first, axis);
  return Merge(gl, gr, 16 * n + 64);
}

Hull Triangulator::Merge(CTri2* gl, CTri2* gr, std::size_t budget) {
  CVertex2* l = gl->corner[0];
  CVertex2* r = gr->corner[1];

  // Lower common tangent: l walks clockwise around the left hull, r counter-clockwise around
  // the right one, while the next vertex lies below the line l -> r.
  const CVertex2* prevL = nullptr;
  const CVertex2* prevR = nullptr;
  for (;;) {
    if (budget-- == 0) {
      failed = true;
      return {};
    }
    CVertex2* ln = gl->corner[1];
    double o = O(l, r, ln);
    if (o < 0 || (o == 0 && ln != prevL && Dist2(ln, r) < Dist2(l, r))) {
      prevL = l;
      l = ln;
      gl = gl->nbr[0];
      continue;
    }
    CVertex2* rn = gr->corner[0];
    o = O(l, r, rn);
    if (o < 0 || (o == 0 && rn != prevR && Dist2(rn, l) < Dist2(r, l))) {
      prevR = r;
      r = rn;
      gr = gr->nbr[1];
      continue;
    }
    break;
  }

  // Base edge r -> l as the new lower hull ghost between the two hulls.
  CTri2* gL = gl->nbr[1];  // left hull ghost ending at l, facing the gap
  CTri2* gR = gr->nbr[0];  // right hull ghost starting at r, facing the gap
  CTri2* base = Ghost(r, l);
  base->nbr[0] = gl;
  gl->nbr[1] = base;
  base->nbr[1] = gr;
  gr->nbr[0] = base;
  CTri2* below = base;  // triangle under the current base edge l - r
  int slot = 2;         // its neighbour slot across that edge

  for (;;) {
    if (budget-- == 0) {
      failed = true;
      return {};
    }
    CVertex2* lc = gL->corner[0];
    CVertex2* rc = gR->corner[1];
    bool lValid = O(l, r, lc) > 0;
    if (lValid) {
      bool moved = false;
      for (CTri2* t = gL->nbr[2]; !t->IsGhost(); t = gL->nbr[2]) {
        const int k = SlotOf(t, gL);
        if (k < 0) {
          failed = true;
          return {};
        }
        CVertex2* x = t->corner[k];
        if (!(C(l, r, lc, x) > 0)) break;
        if (budget-- == 0) {
          failed = true;
          return {};
        }
        // The edge l - lc goes: t (x, l, lc) turns into the ghost lc -> x, gL into x -> l.
        CTri2* nA = t->nbr[(k + 1) % 3];  // across lc - x
        CTri2* nB = t->nbr[(k + 2) % 3];  // across x - l
        CTri2* g1 = gL->nbr[1];           // ghost ending at lc
        t->corner[0] = lc;
        t->corner[1] = x;
        t->corner[2] = nullptr;
        t->nbr[0] = gL;
        t->nbr[1] = g1;
        t->nbr[2] = nA;
        g1->nbr[0] = t;
        gL->corner[0] = x;
        gL->nbr[1] = t;
        gL->nbr[2] = nB;
        const int s = SlotOf(nB, t);
        if (s < 0) {
          failed = true;
          return {};
        }
        nB->nbr[s] = gL;
        lc = x;
        moved = true;
      }
      if (moved) lValid = O(l, r, lc) > 0;
    }
    bool rValid = O(l, r, rc) > 0;
    if (rValid) {
      bool moved = false;
      for (CTri2* t = gR->nbr[2]; !t->IsGhost(); t = gR->nbr[2]) {
        const int k = SlotOf(t, gR);
        if (k < 0) {
          failed = true;
          return {};
        }
        CVertex2* y = t->corner[k];
        if (!(C(l, r, rc, y) > 0)) break;
        if (budget-- == 0) {
          failed = true;
          return {};
        }
        // The edge r - rc goes: gR turns into the ghost r -> y, t (y, rc, r) into y -> rc.
        CTri2* nA = t->nbr[(k + 1) % 3];  // across r - y
        CTri2* nB = t->nbr[(k + 2) % 3];  // across y - rc
        CTri2* h0 = gR->nbr[0];           // ghost starting at rc
        gR->corner[1] = y;
        gR->nbr[0] = t;
        gR->nbr[2] = nA;
        t->corner[0] = y;
        t->corner[1] = rc;
        t->corner[2] = nullptr;
        t->nbr[0] = h0;
        t->nbr[1] = gR;
        t->nbr[2] = nB;
        h0->nbr[1] = t;
        const int s = SlotOf(nA, t);
        if (s < 0) {
          failed = true;
          return {};
        }
        nA->nbr[s] = gR;
        rc = y;
        moved = true;
      }
      if (moved) rValid = O(l, r, rc) > 0;
    }
    if (!lValid && !rValid) break;
    if (lValid && (!rValid || !(C(l, r, lc, rc) > 0))) {
      // gL (lc, l) becomes the real triangle (lc, l, r); the new base edge is lc - r.
      CTri2* next = gL->nbr[1];
      gL->corner[2] = r;
      gL->nbr[0] = below;
      below->nbr[slot] = gL;
      below = gL;
      slot = 1;
      l = lc;
      gL = next;
    } else {
      // gR (r, rc) becomes the real triangle (r, rc, l); the new base edge is l - rc.
      CTri2* next = gR->nbr[0];
      gR->corner[2] = l;
      gR->nbr[1] = below;
      below->nbr[slot] = gR;
      below = gR;
      slot = 0;
      r = rc;
      gR = next;
    }
  }
  // Upper tangent reached: close the hull over the last base edge.
  CTri2* top = Ghost(l, r);
  top->nbr[2] = below;
  below->nbr[slot] = top;
  top->nbr[0] = gR;
  gR->nbr[1] = top;
  top->nbr[1] = gL;
  gL->nbr[0] = top;
  return {base, top};
}

// ---------------------------------------------------------------------------------------------
// Hull trimming

constexpr double kTwoSqrt3 = 3.4641016151377544;
constexpr double kMinQuality = 0.01;

// 4 sqrt(3) area / perimeter: the side length for an equilateral triangle.
double Quality(const CTri2* t) {
  const CVertex2& a = *t->corner[0];
  const CVertex2& b = *t->corner[1];
  const CVertex2& c = *t->corner[2];
  const double abx = b.x - a.x, aby = b.y - a.y, acx = c.x - a.x, acy = c.y - a.y;
  const double bcx = c.x - b.x, bcy = c.y - b.y;
  const double cross = abx * acy - aby * acx;
  const double perim = std::sqrt(abx * abx + aby * aby) + std::sqrt(acx * acx + acy * acy) +
                       std::sqrt(bcx * bcx + bcy * bcy);
  return kTwoSqrt3 * cross / perim;
}

void TrimHull(CTri2* start) {
  CTri2* g = start;
  do {
    for (;;) {
      CTri2* t = g->nbr[2];
      if (t->IsGhost() || Quality(t) >= kMinQuality) break;
      // g is the hull edge a -> b, t = (c, b, a); t leaves the triangulation and its other
      // edges become the hull a -> c (t) and c -> b (g, looked at again).
      const int k = SlotOf(t, g);
      if (k < 0) break;
      CVertex2* c = t->corner[k];
      CVertex2* b = t->corner[(k + 1) % 3];
      CVertex2* a = t->corner[(k + 2) % 3];
      CTri2* nA = t->nbr[(k + 1) % 3];  // across a - c
      CTri2* nB = t->nbr[(k + 2) % 3];  // across c - b
      CTri2* pa = g->nbr[1];            // ghost ending at a
      t->corner[0] = a;
      t->corner[1] = c;
      t->corner[2] = nullptr;
      t->nbr[0] = g;
      t->nbr[1] = pa;
      t->nbr[2] = nA;
      pa->nbr[0] = t;
      g->corner[0] = c;
      g->corner[1] = b;
      g->nbr[1] = t;
      g->nbr[2] = nB;
      const int s = SlotOf(nB, t);
      if (s >= 0) nB->nbr[s] = g;
    }
    g = g->nbr[1];
  } while (g != start);
}

// Contradicting plain determinants can fold triangles over or bend the hull. The result is
// a triangulation of all points when every triangle turns counter-clockwise, the hull is one
// convex turn around and the count matches Euler's 2n - h - 2 (h hull edges).
bool IsValid(const CTriangleMesh2& work, const CTri2* hull, const CBasic2Dpred_Rob& exact) {
  std::size_t real = 0;
  for (const CTri2* t : work.triangles) {
    if (t->IsGhost()) continue;
    ++real;
    if (!(exact.Orient2D(*t->corner[0], *t->corner[1], *t->corner[2]) > 0)) return false;
  }
  std::size_t ghosts = 0;
  double turn = 0.0;
  const CTri2* g = hull;
  do {
    const CTri2* next = g->nbr[0];
    if (!next || !next->IsGhost() || next->corner[0] != g->corner[1]) return false;
    if (exact.Orient2D(*g->corner[0], *g->corner[1], *next->corner[1]) > 0) return false;
    const double ax = g->corner[1]->x - g->corner[0]->x, ay = g->corner[1]->y - g->corner[0]->y;
    const double bx = next->corner[1]->x - next->corner[0]->x,
                 by = next->corner[1]->y - next->corner[0]->y;
    turn += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    g = next;
    if (++ghosts > work.triangles.size()) return false;
  } while (g != hull);
  // Every turn of the hull is a right turn or none, and the counts match, also for a hull
  // that goes round twice (overlapping faces inside): it must go round once.
  constexpr double kTwoPi = 6.283185307179586;
  if (real > 0 && std::lround(-turn / kTwoPi) != 1) return false;
  const std::size_t n = work.vertices.size();
  return real + ghosts + 2 == 2 * n;
}

}  // namespace

bool Delauney2D(CTriangleMesh2& work, bool trimEdges) {
  CBasic2Dpred_Rob& pred = dl_Predicates();
  std::vector<CVertex2>& v = work.vertices;
  // A point without finite coordinates has no place in the plane (and would break the sort).
  v.erase(
      std::remove_if(v.begin(), v.end(),
                     [](const CVertex2& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); }),
      v.end());
  // Sorted by x, then y; among equal points the one appended first stays.
  std::sort(v.begin(), v.end(), [](const CVertex2& a, const CVertex2& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.index > b.index;
  });
  v.erase(
      std::unique(v.begin(), v.end(),
                  [](const CVertex2& a, const CVertex2& b) { return a.x == b.x && a.y == b.y; }),
      v.end());
  double m = 0.0;
  for (const CVertex2& p : v) m = std::max(m, std::max(std::fabs(p.x), std::fabs(p.y)));
  pred.maxCoord = m;

  work.ClearTriangles();
  pred.aborted = false;
  if (v.size() < 2) return false;
  work.ReserveTriangles(static_cast<std::size_t>(2.05 * static_cast<double>(v.size())) + 16);

  CTri2* hull = nullptr;
  {
    Triangulator tr(work, pred);
    hull = tr.Run();
    if (pred.aborted) {
      work.ClearTriangles();
      return true;
    }
    CBasic2Dpred_Rob exact = pred;
    exact.robust = true;
    if (!hull || (!pred.robust && !IsValid(work, hull, exact))) {
      // The plain determinants contradicted each other on nearly degenerate points: do it
      // again with the exact ones.
      const bool was = pred.robust;
      pred.robust = true;
      work.ClearTriangles();
      std::sort(v.begin(), v.end(), [](const CVertex2& a, const CVertex2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
      });
      Triangulator again(work, pred);
      hull = again.Run();
      pred.robust = was;
      if (pred.aborted || !hull) {
        work.ClearTriangles();
        return true;
      }
    }
  }
  if (trimEdges) TrimHull(hull);
  return false;
}

bool Delauney2D(CTriangleMesh2& work) { return Delauney2D(work, reg_Get(regkey::TrimEdges, true)); }

}  // namespace PlanarGeometry
