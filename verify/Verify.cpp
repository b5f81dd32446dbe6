#include "verify/Verify.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/Jobs.h"
#include "model/Base.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Material closer than this to the tool is not counted as touched (rounding of the grid).
constexpr double kTouch = 1e-4;
// Arcs are followed by chords this close to them.
constexpr double kArcChord = 0.001;

// A straight piece of tool tip motion, in program order.
struct SEG {
  CVec3 a, b;
  int move;  // index into the program's moves
  bool rapid;
  bool plunge;  // straight down
};

bool Known(double v) { return !std::isnan(v); }

// The lowest point of a ball of radius r swept from centre A to centre B on the vertical
// through (qx, qy); +infinity when the vertical misses it. The swept ball is a capsule: its
// lowest point on a vertical lies on one of the end spheres or on the cylinder between them.
double CapsuleLowest(double qx, double qy, const CVec3& A, const CVec3& B, double r2) {
  double best = kInf;
  const double ax = qx - A.x, ay = qy - A.y;
  const double dA = ax * ax + ay * ay;
  if (dA <= r2) best = A.z - std::sqrt(r2 - dA);
  const double bx = qx - B.x, by = qy - B.y;
  const double dB = bx * bx + by * by;
  if (dB <= r2) best = std::min(best, B.z - std::sqrt(r2 - dB));
  const double ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z;
  const double h2 = ux * ux + uy * uy;
  if (h2 > 1e-18) {
    const double L = h2 + uz * uz;
    const double k = ax * ux + ay * uy;
    const double C = L * dA - k * k - r2 * L;
    const double D = (k * uz) * (k * uz) - h2 * C;
    if (D >= 0.0) {
      const double s = (k * uz - std::sqrt(D)) / h2;
      const double t = (k + s * uz) / L;
      if (t >= 0.0 && t <= 1.0) best = std::min(best, A.z + s);
    }
  }
  return best;
}

class Stock {
 public:
  Stock(const VERIFY_SETUP& s) : r_(s.toolRadius), step_(s.resolution) {
    const double w = s.blockHalfWidth;
    // At most 4000 cells a side (some 200 MB with the part's heights): a coarser grid for a
    // block too large for the step asked for.
    step_ = std::max(step_, 2.0 * w / 4000.0);
    n_ = std::max(1, static_cast<int>(std::floor(2.0 * w / step_)) + 1);
    x0_ = -w;
    h_.assign(static_cast<size_t>(n_) * n_, static_cast<float>(s.blockTop));
  }
  int N() const { return n_; }
  double X(int i) const { return x0_ + i * step_; }
  double Step() const { return step_; }
  float& At(int i, int j) { return h_[static_cast<size_t>(j) * n_ + i]; }
  float At(int i, int j) const { return h_[static_cast<size_t>(j) * n_ + i]; }
  // The first and last cell at or past / at or before v (a move far off the block gives an
  // empty range, never an index out of reach).
  int Lo(double v) const {
    return static_cast<int>(std::clamp(std::ceil((v - x0_) / step_), 0.0, double(n_)));
  }
  int Hi(double v) const {
    return static_cast<int>(std::clamp(std::floor((v - x0_) / step_), -1.0, double(n_ - 1)));
  }

  // The rows the tool can reach along one segment: [ja, jb], empty when ja > jb.
  void Rows(const SEG& g, int& ja, int& jb) const {
    ja = Lo(std::min(g.a.y, g.b.y) - r_);
    jb = Hi(std::max(g.a.y, g.b.y) + r_);
  }

  // Sweeps the tool along one segment over rows [j0, j1): returns how deep it goes into the
  // stock (0 when it stays clear) and, when `cut`, lowers the stock to it.
  double Sweep(const SEG& g, int j0, int j1, bool cut) {
    const CVec3 A = g.a + CVec3(0, 0, r_), B = g.b + CVec3(0, 0, r_);
    const double r2 = r_ * r_;
    const int ja = std::max(j0, Lo(std::min(A.y, B.y) - r_));
    const int jb = std::min(j1 - 1, Hi(std::max(A.y, B.y) + r_));
    const int ia = Lo(std::min(A.x, B.x) - r_), ib = Hi(std::max(A.x, B.x) + r_);
    double deepest = 0.0;
    const double ux = B.x - A.x, uy = B.y - A.y, uu = ux * ux + uy * uy;
    const double zLow = std::min(A.z, B.z);
    for (int j = ja; j <= jb; ++j) {
      const double y = X(j);
      float* row = &h_[static_cast<size_t>(j) * n_];
      for (int i = ia; i <= ib; ++i) {
        // Outside the swept footprint, or stock already below the lowest the ball can reach
        // over this point: nothing to do.
        const double qx = X(i) - A.x, qy = y - A.y;
        const double t = uu > 0.0 ? std::clamp((qx * ux + qy * uy) / uu, 0.0, 1.0) : 0.0;
        const double hx = qx - t * ux, hy = qy - t * uy, h2 = hx * hx + hy * hy;
        if (h2 > r2) continue;
        if (row[i] <= zLow - std::sqrt(r2 - h2) + kTouch) continue;
        const double z = CapsuleLowest(X(i), y, A, B, r2);
        const double depth = row[i] - z;
        if (depth > kTouch) {
          deepest = std::max(deepest, depth);
          if (cut) row[i] = static_cast<float>(z);
        }
      }
    }
    return deepest;
  }

 private:
  double r_, step_;
  int n_ = 1;
  double x0_ = 0.0;
  std::vector<float> h_;
};

struct JOB_RESULT {
  std::vector<std::pair<size_t, double>> rapidHits;  // segment, depth
  VERIFY_HIT cut, plunge;
  size_t cutSeg = SIZE_MAX, plungeSeg = SIZE_MAX;
};

// Cuts a move down to the part of it over the square [-w, w] in X and Y (the block with room
// for the tool): a move of kilometres typed by hand is measured on the stretch that matters,
// in numbers small enough to stay exact. false = it never comes over the square.
bool ClipToBox(CVec3& a, CVec3& b, double w) {
  double t0 = 0.0, t1 = 1.0;
  const CVec3 d = b - a;
  const double p[4] = {-d.x, d.x, -d.y, d.y};
  const double q[4] = {a.x + w, w - a.x, a.y + w, w - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  if (t0 > 0.0 || t1 < 1.0) {
    const CVec3 from = a;
    a = from + d * t0;
    b = from + d * t1;
  }
  return true;
}

// Straight pieces of the program; moves that start at an unknown place are judged here.
std::vector<SEG> Segments(const GC_PROGRAM& p, const VERIFY_SETUP& s,
                          std::vector<VERIFY_HIT>& unknown) {
  std::vector<SEG> segs;
  segs.reserve(p.moves.size() + p.moves.size() / 4);
  std::vector<CVec3> pts;
  const double above = s.blockTop + 2.0 * s.toolRadius + 1.0;
  for (size_t k = 0; k < p.moves.size(); ++k) {
    const GC_MOVE& m = p.moves[k];
    const bool rapid = m.kind == GC_MOVE::Rapid;
    CVec3 a = m.from, b = m.to;
    // Where the machine is not known, only a tool that ends above the block is sure to have
    // met nothing.
    const bool ends_above = b.z >= s.blockTop;  // false for an unknown height
    if (!Known(b.x) || !Known(b.y) || !Known(b.z)) {
      if (!ends_above || !Known(b.z)) unknown.push_back({m.line, kInf});
      continue;
    }
    if (b.z == kInf) continue;  // at the top of the travel
    const bool fromXY = Known(a.x) && Known(a.y);
    if (a.z == kInf || (!Known(a.z) && fromXY && a.x == b.x && a.y == b.y)) {
      // Straight down from the top of the travel, or up or down from where the header left
      // the tool: the whole column above the end counts.
      a = CVec3(b.x, b.y, std::max(b.z, above));
    } else if (!Known(a.z)) {
      unknown.push_back({m.line, kInf});  // over in XY at a height nothing has set
      continue;
    } else if (!fromXY) {
      // From an unknown place at a known height: only above the block is it sure to be clear.
      if (!(a.z >= s.blockTop && ends_above)) {
        unknown.push_back({m.line, kInf});
        continue;
      }
      a = CVec3(b.x, b.y, a.z);
    }
    if (m.kind == GC_MOVE::ArcCW || m.kind == GC_MOVE::ArcCCW) {
      GC_MOVE arc = m;
      arc.from = a;
      gc_ArcPoints(arc, kArcChord, pts);
      CVec3 prev = a;
      for (const CVec3& q : pts) {
        CVec3 from = prev, to = q;
        if (ClipToBox(from, to, s.blockHalfWidth + s.toolRadius + 1.0))
          segs.push_back({from, to, static_cast<int>(k), false, false});
        prev = q;
      }
      continue;
    }
    const bool plunge = a.x == b.x && a.y == b.y && b.z < a.z;
    if (!ClipToBox(a, b, s.blockHalfWidth + s.toolRadius + 1.0)) continue;  // nowhere near
    segs.push_back({a, b, static_cast<int>(k), rapid, plunge});
  }
  return segs;
}

// Rows per chunk: the jobs take the chunks in turn, so that each has its share of every part
// of the block, however the work lies over it.
constexpr int kRowChunk = 8;

// Mills every segment in program order; each job owns every jobs-th chunk of rows, so the jobs
// never share a cell and the result is the same for any job count.
std::vector<JOB_RESULT> Mill(Stock& stock, const std::vector<SEG>& segs, int jobs,
                             bool rapidsOnly) {
  std::vector<JOB_RESULT> res(static_cast<size_t>(jobs));
  const int n = stock.N();
  jobs_Run(jobs, [&](int job) {
    JOB_RESULT& out = res[static_cast<size_t>(job)];
    // The deepest the segment goes into this job's rows.
    auto sweep = [&](const SEG& g, bool cut) {
      int ja, jb;
      stock.Rows(g, ja, jb);
      double deepest = 0.0;
      if (ja > jb) return deepest;
      for (int c = ja / kRowChunk; c <= jb / kRowChunk; ++c) {
        if (c % jobs != job) continue;
        deepest =
            std::max(deepest, stock.Sweep(g, c * kRowChunk, std::min(n, (c + 1) * kRowChunk), cut));
      }
      return deepest;
    };
    for (size_t k = 0; k < segs.size(); ++k) {
      const SEG& g = segs[k];
      if (rapidsOnly && !g.rapid) {
        sweep(g, true);
        continue;
      }
      const double depth = sweep(g, !g.rapid);
      if (!(depth > 0.0)) continue;
      if (g.rapid) {
        out.rapidHits.emplace_back(k, depth);
      } else if (g.plunge) {
        if (depth > out.plunge.depth) out.plunge.depth = depth, out.plungeSeg = k;
      } else if (depth > out.cut.depth) {
        out.cut.depth = depth, out.cutSeg = k;
      }
    }
  });
  return res;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return kNaN;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(std::ceil(q * v.size())) - 1);
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// The triangle's heights over the cells of rows [ja, jb] and columns [i0, i1] inside it.
void RasterRows(const Stock& stock, const VERIFY_TRI& t, double area, int i0, int i1, int ja,
                int jb, std::vector<float>& top) {
  const int n = stock.N();
  const double ax = t[0].x, ay = t[0].y, bx = t[1].x, by = t[1].y, cx = t[2].x, cy = t[2].y;
  for (int j = ja; j <= jb; ++j) {
    const double y = stock.X(j);
    // Only the cells near where the row's line crosses the triangle's edges can lie in it (a
    // long thin triangle's box holds far more); a cell more on either side, and the test
    // below decides each cell.
    double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo;
    for (int e = 0; e < 3; ++e) {
      const CVec3 &P = t[e], &Q = t[(e + 1) % 3];
      if (!(y >= std::min(P.y, Q.y) && y <= std::max(P.y, Q.y))) continue;
      const double x0 =
          P.y == Q.y ? std::min(P.x, Q.x) : P.x + (y - P.y) * (Q.x - P.x) / (Q.y - P.y);
      const double x1 = P.y == Q.y ? std::max(P.x, Q.x) : x0;
      xlo = std::min(xlo, x0);
      xhi = std::max(xhi, x1);
    }
    int ia = i0, ib = i1;
    if (xlo <= xhi) {
      ia = std::max(i0, stock.Lo(xlo) - 1);
      ib = std::min(i1, stock.Hi(xhi) + 1);
    }
    for (int i = ia; i <= ib; ++i) {
      const double x = stock.X(i);
      const double u = ((bx - x) * (cy - y) - (cx - x) * (by - y)) / area;
      const double v = ((cx - x) * (ay - y) - (ax - x) * (cy - y)) / area;
      const double w = 1.0 - u - v;
      if (u < -1e-9 || v < -1e-9 || w < -1e-9) continue;
      const float z = static_cast<float>(u * t[0].z + v * t[1].z + w * t[2].z);
      float& cell = top[static_cast<size_t>(j) * n + i];
      if (std::isnan(cell) || z > cell) cell = z;
    }
  }
}

// The part's top height over every cell centre (NaN where it has none). Each job owns every
// jobs-th chunk of rows, as in Mill.
std::vector<float> PartTop(const Stock& stock, const std::vector<VERIFY_TRI>& part, int jobs) {
  const int n = stock.N();
  std::vector<float> top(static_cast<size_t>(n) * n, static_cast<float>(kNaN));
  jobs_Run(jobs, [&](int job) {
    for (const VERIFY_TRI& t : part) {
      const double ax = t[0].x, ay = t[0].y, bx = t[1].x, by = t[1].y, cx = t[2].x, cy = t[2].y;
      const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
      if (std::fabs(area) < 1e-9) continue;  // seen edge-on from above: a wall
      const int j0 = stock.Lo(std::min({ay, by, cy})), j1 = stock.Hi(std::max({ay, by, cy}));
      if (j0 > j1) continue;
      const int i0 = stock.Lo(std::min({ax, bx, cx})), i1 = stock.Hi(std::max({ax, bx, cx}));
      for (int c = j0 / kRowChunk; c <= j1 / kRowChunk; ++c) {
        if (c % jobs != job) continue;
        const int ja = std::max(j0, c * kRowChunk),
                  jb = std::min(j1, c * kRowChunk + kRowChunk - 1);
        RasterRows(stock, t, area, i0, i1, ja, jb, top);
      }
    }
  });
  return top;
}

void TriangleOf(const CTriangleMesh* m, std::vector<VERIFY_TRI>& out) {
  if (!m) return;
  std::unique_ptr<CTriangleMesh> copy(new CTriangleMesh());
  copy->Merge(m);
  copy->ApplyTransformation();
  const int nv = static_cast<int>(copy->vertices.size());
  for (const CFace3& f : copy->faces) {
    if (f.v[0] < 0 || f.v[1] < 0 || f.v[2] < 0 || f.v[0] >= nv || f.v[1] >= nv || f.v[2] >= nv)
      continue;
    out.push_back(
        {copy->vertices[f.v[0]].pos, copy->vertices[f.v[1]].pos, copy->vertices[f.v[2]].pos});
  }
}

// Keeps what lies on the inner side of a vertical plane: n . p <= d (n horizontal).
void ClipHalfPlane(std::vector<CVec3>& poly, double nx, double ny, double d,
                   std::vector<CVec3>& next) {
  next.clear();
  for (size_t i = 0; i < poly.size(); ++i) {
    const CVec3& a = poly[i];
    const CVec3& b = poly[(i + 1) % poly.size()];
    const double fa = nx * a.x + ny * a.y - d, fb = nx * b.x + ny * b.y - d;
    if (fa <= 0.0) next.push_back(a);
    if ((fa <= 0.0) != (fb <= 0.0)) next.push_back(a + (b - a) * (fa / (fa - fb)));
  }
  poly.swap(next);
}

// The channel surfaces run on past the prebench's wall and below its floor; only what lies
// inside the prebench is part. The wall is taken as a polygon of kSides sides inside the
// circle (off it by a sagitta of well under a micrometre).
void ClipToPrebench(const VERIFY_TRI& t, double radius, std::vector<VERIFY_TRI>& out) {
  constexpr int kSides = 2048;
  constexpr double kPi = 3.14159265358979323846;
  const double inner = radius * std::cos(kPi / kSides);
  bool inside = true;
  for (const CVec3& v : t) inside = inside && std::hypot(v.x, v.y) <= inner && v.z >= 0.0;
  if (inside) {
    out.push_back(t);
    return;
  }
  std::vector<CVec3> poly(t.begin(), t.end()), next;
  // The floor.
  next.clear();
  for (size_t i = 0; i < poly.size(); ++i) {
    const CVec3& a = poly[i];
    const CVec3& b = poly[(i + 1) % poly.size()];
    if (a.z >= 0.0) next.push_back(a);
    if ((a.z >= 0.0) != (b.z >= 0.0)) next.push_back(a + (b - a) * (a.z / (a.z - b.z)));
  }
  poly.swap(next);
  // The sides facing the triangle: all of them where it covers the axis, else those within
  // its angular span.
  const double a0 = std::atan2(t[0].y, t[0].x);
  double lo = 0.0, hi = 0.0;
  for (const CVec3& v : t) {
    double a = std::atan2(v.y, v.x) - a0;
    while (a > kPi) a -= 2.0 * kPi;
    while (a < -kPi) a += 2.0 * kPi;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  const double cross1 = t[0].x * t[1].y - t[0].y * t[1].x,
               cross2 = t[1].x * t[2].y - t[1].y * t[2].x,
               cross3 = t[2].x * t[0].y - t[2].y * t[0].x;
  const bool coversAxis = (cross1 >= 0 && cross2 >= 0 && cross3 >= 0) ||
                          (cross1 <= 0 && cross2 <= 0 && cross3 <= 0) || hi - lo >= kPi;
  const double step = 2.0 * kPi / kSides;
  int k0 = 0, k1 = kSides - 1;
  if (!coversAxis) {
    k0 = static_cast<int>(std::floor((a0 + lo) / step)) - 1;
    k1 = static_cast<int>(std::ceil((a0 + hi) / step)) + 1;
  }
  for (int k = k0; k <= k1 && poly.size() >= 3; ++k) {
    const double mid = (k + 0.5) * step;
    ClipHalfPlane(poly, std::cos(mid), std::sin(mid), inner, next);
  }
  for (size_t i = 1; i + 1 < poly.size(); ++i) out.push_back({poly[0], poly[i], poly[i + 1]});
}

}  // namespace

std::vector<VERIFY_TRI> verify_PartTriangles(const BASE& b) {
  std::vector<VERIFY_TRI> tris, channel;
  TriangleOf(b.surface, tris);
  TriangleOf(b.cylinder, tris);
  for (const CHANNEL& c : b.channel) TriangleOf(c.mesh, channel);
  for (const VERIFY_TRI& t : channel) ClipToPrebench(t, b.radius, tris);
  return tris;
}

VERIFY_HIT verify_FirstRapidHit(const GC_PROGRAM& program, const VERIFY_SETUP& setup) {
  std::vector<VERIFY_HIT> unknown;
  const std::vector<SEG> segs = Segments(program, setup, unknown);
  VERIFY_HIT first = unknown.empty() ? VERIFY_HIT{} : unknown.front();
  // A rapid wholly above the block meets nothing, and neither does a climb straight up from
  // where the previous move left the tool: that move has already taken out the material under
  // the ball there, and the ball only rises. Only other rapids need the stock milled in order.
  bool low = false;
  for (size_t k = 0; k < segs.size() && !low; ++k) {
    const SEG& g = segs[k];
    if (!g.rapid || std::min(g.a.z, g.b.z) >= setup.blockTop) continue;
    const bool climb = g.a.x == g.b.x && g.a.y == g.b.y && g.b.z >= g.a.z;
    const bool fromTool = k > 0 && segs[k - 1].move + 1 == g.move && segs[k - 1].b.x == g.a.x &&
                          segs[k - 1].b.y == g.a.y && segs[k - 1].b.z == g.a.z;
    low = !(climb && fromTool);
  }
  if (low) {
    Stock stock(setup);
    const std::vector<JOB_RESULT> res = Mill(stock, segs, std::max(1, setup.jobs), true);
    for (const JOB_RESULT& r : res)
      for (const auto& [seg, depth] : r.rapidHits) {
        const int line = program.moves[static_cast<size_t>(segs[seg].move)].line;
        if (first.line == 0 || line < first.line) first = {line, depth};
      }
  }
  return first;
}

VERIFY_REPORT verify_Program(const GC_PROGRAM& program, const std::vector<VERIFY_TRI>& part,
                             const VERIFY_SETUP& setup) {
  VERIFY_REPORT rep;
  const int jobs = std::max(1, setup.jobs);
  std::vector<VERIFY_HIT> unknown;
  const std::vector<SEG> segs = Segments(program, setup, unknown);
  for (const GC_MOVE& m : program.moves) (m.kind == GC_MOVE::Rapid ? rep.rapids : rep.feeds)++;

  Stock stock(setup);
  const std::vector<JOB_RESULT> res = Mill(stock, segs, jobs, false);

  // Rapid hits per program line, deepest first within a line, in program order.
  std::vector<VERIFY_HIT> hits = unknown;
  std::vector<std::pair<size_t, double>> all;
  for (const JOB_RESULT& r : res) all.insert(all.end(), r.rapidHits.begin(), r.rapidHits.end());
  std::sort(all.begin(), all.end());
  for (const auto& [seg, depth] : all) {
    const int line = program.moves[static_cast<size_t>(segs[seg].move)].line;
    if (!hits.empty() && hits.back().line == line)
      hits.back().depth = std::max(hits.back().depth, depth);
    else
      hits.push_back({line, depth});
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const VERIFY_HIT& a, const VERIFY_HIT& b) { return a.line < b.line; });
  rep.rapidHits = hits;
  size_t cutSeg = SIZE_MAX, plungeSeg = SIZE_MAX;
  for (const JOB_RESULT& r : res) {
    if (r.cut.depth > rep.deepestCut.depth ||
        (r.cut.depth == rep.deepestCut.depth && r.cutSeg < cutSeg)) {
      if (r.cutSeg != SIZE_MAX) rep.deepestCut.depth = r.cut.depth, cutSeg = r.cutSeg;
    }
    if (r.plunge.depth > rep.deepestPlunge.depth ||
        (r.plunge.depth == rep.deepestPlunge.depth && r.plungeSeg < plungeSeg)) {
      if (r.plungeSeg != SIZE_MAX)
        rep.deepestPlunge.depth = r.plunge.depth, plungeSeg = r.plungeSeg;
    }
  }
  if (cutSeg != SIZE_MAX) rep.deepestCut.line = program.moves[segs[cutSeg].move].line;
  if (plungeSeg != SIZE_MAX) rep.deepestPlunge.line = program.moves[segs[plungeSeg].move].line;

  // How deep the ball goes into the part along each cutting move.
  const double r = setup.toolRadius;
  const CPartDistance dist(part, std::max(2.0, r), jobs);
  std::vector<size_t> feeds;
  for (size_t k = 0; k < segs.size(); ++k)
    if (!segs[k].rapid) feeds.push_back(k);
  std::vector<double> depth(feeds.size(), kNaN);
  const double reach = r + setup.reach;
  // Blocks of moves taken on demand: the moves near the part cost far more than the others.
  std::atomic<size_t> nextMove{0};
  jobs_Run(jobs, [&](int) {
    constexpr size_t kBlock = 256;
    for (size_t a; (a = nextMove.fetch_add(kBlock)) < feeds.size();) {
      for (size_t k = a; k < std::min(a + kBlock, feeds.size()); ++k) {
        const SEG& g = segs[feeds[k]];
        const double d = dist.SegmentDistance(g.a + CVec3(0, 0, r), g.b + CVec3(0, 0, r), reach);
        if (d < reach) depth[k] = r - d;
      }
    }
  });
  std::vector<double> near;
  for (size_t k = 0; k < feeds.size(); ++k) {
    if (std::isnan(depth[k])) continue;
    near.push_back(depth[k]);
    if (depth[k] > rep.gouge.depth) {
      rep.gouge.depth = depth[k];
      rep.gouge.line = program.moves[segs[feeds[k]].move].line;
    }
  }
  rep.gougeMoves = near.size();
  rep.gouge99 = Percentile(std::move(near), 0.99);

  // Stock left on the part's top, cell by cell.
  const std::vector<float> top = PartTop(stock, part, jobs);
  const int n = stock.N();
  rep.nx = rep.ny = n;
  rep.x0 = rep.y0 = stock.X(0);
  rep.step = stock.Step();
  rep.deviation.assign(top.size(), static_cast<float>(kNaN));
  std::vector<double> left;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const float t = top[static_cast<size_t>(j) * n + i];
      if (std::isnan(t)) continue;
      const double dev = stock.At(i, j) - t;
      rep.deviation[static_cast<size_t>(j) * n + i] = static_cast<float>(dev);
      left.push_back(dev);
    }
  if (!left.empty()) {
    rep.leftoverMax = *std::max_element(left.begin(), left.end());
    rep.leftover99 = Percentile(std::move(left), 0.99);
  }
  return rep;
}

std::vector<std::string> verify_Describe(const VERIFY_REPORT& rep, double tolerance, bool metric) {
  const double unit = metric ? 1.0 : 25.4;
  const char* u = metric ? "mm" : "in";
  auto len = [&](double mm) {
    char b[48];
    std::snprintf(b, sizeof b, metric ? "%.3f %s" : "%.4f %s", mm / unit, u);
    return std::string(b);
  };
  auto at = [](int line) { return line > 0 ? " (line " + std::to_string(line) + ")" : ""; };
  std::vector<std::string> out;
  if (rep.rapidHits.empty()) {
    out.push_back("rapids through material: none");
  } else {
    std::string s = "rapids through material: " + std::to_string(rep.rapidHits.size()) + " (";
    for (size_t k = 0; k < rep.rapidHits.size() && k < 5; ++k) {
      const VERIFY_HIT& h = rep.rapidHits[k];
      s += (k ? ", line " : "line ") + std::to_string(h.line) +
           (std::isinf(h.depth) ? " at an unknown height" : " " + len(h.depth) + " deep");
    }
    out.push_back(s + (rep.rapidHits.size() > 5 ? ", ...)" : ")"));
  }
  out.push_back("deepest cut into the stock: " + len(rep.deepestCut.depth) +
                at(rep.deepestCut.line));
  out.push_back("deepest plunge into the stock: " + len(rep.deepestPlunge.depth) +
                at(rep.deepestPlunge.line));
  if (rep.gougeMoves == 0) {
    out.push_back("cut into the part: no cutting move comes near it");
  } else {
    const bool bad = rep.gouge.depth > tolerance;
    out.push_back(std::string("cut into the part: ") +
                  (rep.gouge.depth > 0.0 ? "deepest " + len(rep.gouge.depth)
                                         : "none, nearest " + len(-rep.gouge.depth) + " clear") +
                  at(rep.gouge.line) + ", 99% within " + len(std::max(0.0, rep.gouge99)) +
                  (bad ? " - MORE THAN THE TOLERANCE OF " + len(tolerance) : ""));
  }
  if (!std::isnan(rep.leftoverMax))
    out.push_back("stock left on the part (vertical): largest " + len(rep.leftoverMax) +
                  ", 99% within " + len(rep.leftover99));
  return out;
}

VERIFY_SETUP verify_Setup(const BASE& b, double blockTop) {
  VERIFY_SETUP s;
  s.toolRadius = cnc.toolRadius;
  s.blockTop = blockTop;
  // Wide enough for every pass around the part: the perimeter runs a tool radius outside it.
  s.blockHalfWidth = b.radius + 2.0 * cnc.toolRadius + 1.0;
  s.resolution = 2.0;
  s.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return s;
}

PP_CHECK verify_PostCheck(const BASE& b) {
  const BASE* base = &b;
  return [base](const PP_PROGRAM& p) -> std::string {
    GC_PROGRAM program;
    std::string error;
    if (!gc_ReadProgram(p.text, program, error)) return "the program cannot be read back: " + error;
    const VERIFY_HIT hit = verify_FirstRapidHit(program, verify_Setup(*base, p.stockTop));
    if (hit.line == 0) return "";
    if (std::isinf(hit.depth))
      return "line " + std::to_string(hit.line) +
             ": the tool moves over at a height that is not known (it must climb first)";
    return "line " + std::to_string(hit.line) + ": a rapid move touches the raw block";
  };
}

std::vector<VERIFY_TRI> verify_SlabTriangles(const std::vector<VERIFY_TRI>& tris, double lo,
                                             double hi) {
  std::vector<VERIFY_TRI> out;
  std::vector<CVec3> poly, next, above;
  // Keeps the side of `level` that `keep` names; the rest goes to `rest` when given.
  auto clip = [&](double level, bool keepAbove, std::vector<CVec3>* rest) {
    next.clear();
    if (rest) rest->clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const CVec3& a = poly[i];
      const CVec3& b = poly[(i + 1) % poly.size()];
      const bool ina = keepAbove ? a.z >= level : a.z <= level;
      const bool inb = keepAbove ? b.z >= level : b.z <= level;
      const CVec3 cut = a + (b - a) * ((level - a.z) / (b.z - a.z));
      if (ina)
        next.push_back(a);
      else if (rest)
        rest->push_back(a);
      if (ina != inb) {
        next.push_back(cut);
        if (rest) rest->push_back(cut);
      }
    }
    poly.swap(next);
  };
  const CVec3 down(0, 0, lo);
  auto emit = [&](const std::vector<CVec3>& p, bool flat) {
    for (size_t i = 1; i + 1 < p.size(); ++i) {
      VERIFY_TRI t{p[0], p[i], p[i + 1]};
      for (CVec3& v : t) {
        if (flat) v.z = hi;
        v = v - down;
      }
      out.push_back(t);
    }
  };
  for (const VERIFY_TRI& t : tris) {
    poly.assign(t.begin(), t.end());
    clip(lo, true, nullptr);  // what lies below belongs to the blocks underneath
    if (poly.size() < 3) continue;
    // What rises above the block's top is the next block's; this block keeps its full
    // thickness there, as a flat top.
    clip(hi, false, &above);
    emit(poly, false);
    emit(above, true);
  }
  return out;
}

bool verify_MilledFiles(const CMillingResults& results, const BASE& b, const std::string& baseName,
                        std::vector<VERIFY_FILE>& out, std::string& error) {
  out.clear();
  const std::vector<VERIFY_TRI> whole = verify_PartTriangles(b);
  const bool layered = !results.layerPaths.empty();
  double bottom = 0.0;
  size_t i = 0;
  for (const PP_PROGRAM& p : pp_Programs(results, b, baseName)) {
    if (!p.failure.empty()) {
      error = p.file + ": " + p.failure;
      return false;
    }
    VERIFY_FILE f;
    f.file = p.file;
    f.blockTop = p.stockTop;
    if (!gc_ReadProgram(p.text, f.program, error)) {
      error = p.file + ": the written program cannot be read back: " + error;
      return false;
    }
    const double thickness =
        i < results.layerThickness.size() ? results.layerThickness[i] : p.stockTop;
    f.part = layered ? verify_SlabTriangles(whole, bottom, bottom + thickness) : whole;
    bottom += thickness;
    ++i;
    out.push_back(std::move(f));
  }
  return true;
}
