#include "cam/TComp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cam/TCompBall.h"
#include "core/FrontEnd.h"
#include "core/Jobs.h"

namespace {

constexpr double kZero = 0.001;  // zero test for dr, dz, normals
constexpr double kNoContact = 50000.0;
constexpr double kPlaneOffset = 3.14159265359;
constexpr int kProgressStep = 1000;
// Upper bound on grid cells; beyond it the cells grow (lists stay correct, only longer).
constexpr long long kMaxCells = 1LL << 26;
// Grids up to this many cells are filled by several threads, each with counts of its own.
constexpr long long kMaxPartCells = 1LL << 20;

struct ZONE {
  double z, r, dz, dr;
};

// Laid out by use: the first cache line holds the plane bound and the sphere, read for every
// face that passes its box; the next the normal and first corner of the move check.
struct alignas(64) FACE {
  // Bound from the face's plane z = pz + px x + py y: no tip over the face lies above the
  // drop of the cutter onto the whole plane, pz + px P.x + py P.y + lift (infinite: none).
  double px, py, pz, lift;
  CVec3 sc;  // a sphere round the face: centre and radius
  double sr;
  BALL_TRI t;  // the corners, and what the exact ball reads
};
static_assert(sizeof(FACE) == 256, "a face fills four cache lines");

// A face's extent, from its corners.
struct EXTENT {
  double xlo, xhi, ylo, yhi, zlo, zhi;
  explicit EXTENT(const BALL_TRI& t)
      : xlo(std::min({t.a.x, t.b.x, t.c.x})),
        xhi(std::max({t.a.x, t.b.x, t.c.x})),
        ylo(std::min({t.a.y, t.b.y, t.c.y})),
        yhi(std::max({t.a.y, t.b.y, t.c.y})),
        zlo(std::min({t.a.z, t.b.z, t.c.z})),
        zhi(std::max({t.a.z, t.b.z, t.c.z})) {}
};

float FloatBelow(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

float FloatAbove(double v) { return -FloatBelow(-v); }

// A face in a cell's list, with a copy of what the scan of the cell reads, so that the scan
// runs through contiguous memory (32 bytes). The XY box is kept as floats rounded outwards,
// the upper ends negated: one four-wide "less than" against a window tells whether the box
// may reach into it, and lets through every face the exact box would.
struct ENTRY {
  double zhi;
  float box[4];  // xlo, -xhi, ylo, -yhi
  float zlo;     // rounded down
  int32_t face;
  double xlo() const { return box[0]; }
  double xhi() const { return -static_cast<double>(box[1]); }
  double ylo() const { return box[2]; }
  double yhi() const { return -static_cast<double>(box[3]); }
};

// The window x in (xlo, xhi), y in (ylo, yhi) as an entry's box is tested against it.
struct WINDOW {
  float v[4];  // xhi, -xlo, yhi, -ylo, rounded outwards
};

WINDOW Window(double xlo, double xhi, double ylo, double yhi) {
  return {{FloatAbove(xhi), FloatAbove(-xlo), FloatAbove(yhi), FloatAbove(-ylo)}};
}

bool Overlaps(const ENTRY& e, const WINDOW& w) {
#if defined(__SSE2__)
  return _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(e.box), _mm_loadu_ps(w.v))) == 0xF;
#else
  return e.box[0] < w.v[0] && e.box[1] < w.v[1] && e.box[2] < w.v[2] && e.box[3] < w.v[3];
#endif
}

// Leaves new elements of a resized vector unwritten, for vectors whose every element is
// written whole before it is read (by the jobs that fill them, which then also take the
// first touch of the memory). Only for aggregates and trivial types, whose objects the
// allocation itself brings into being.
template <class T>
struct NoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <class U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U*) noexcept {
    static_assert(std::is_aggregate_v<U> || std::is_trivially_default_constructible_v<U>);
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

using FACES = std::vector<FACE, NoInitAllocator<FACE>>;

struct STATE {
  std::vector<ZONE> zones;
  double R = 0.0;
  // The ball end is answered for the true ball of radius R, not for its profile.
  bool ball = false;
  bool initialised = false;
  bool built = false;
  bool transformed = false;
  double zFloor = 0.0;
  double xmin = 0.0, ymin = 0.0, zmin = 0.0, xmax = 0.0, ymax = 0.0, zmax = 0.0;
  double cell = 0.0;
  int nx = 0, ny = 0;
  FACES faces;
  // The profile's direction of steepest descent of each face, cos and sin (ball: none).
  std::vector<std::pair<double, double>> steepest;
  std::vector<int64_t> cellStart;  // nx * ny + 1 offsets into cellFaces, column-major
  std::vector<ENTRY, NoInitAllocator<ENTRY>> cellFaces;  // every entry is written by the fill
  std::vector<uint8_t> cellSorted;
} g;

int ZoneGE(double rho) {
  const int n = static_cast<int>(g.zones.size());
  int i = 0;
  while (i < n - 1 && rho >= g.zones[i + 1].r) ++i;
  return i;
}

int ZoneGT(double rho) {
  const int n = static_cast<int>(g.zones.size());
  int i = 0;
  while (i < n - 1 && rho > g.zones[i + 1].r) ++i;
  return i;
}

double Dist2(const CVec3& X, const CVec3& P) {
  const double dx = X.x - P.x, dy = X.y - P.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Profile height at a radius inside the reach (inner-zone rule).
double ProfileHeight(double rho) {
  const ZONE& zn = g.zones[ZoneGT(rho)];
  if (zn.dr < kZero) return zn.z;
  return zn.z + (rho - zn.r) / zn.dr * zn.dz;
}

double ValueAt(const CVec3& X, const CVec3& P) {
  const double rho = Dist2(X, P);
  const ZONE& zn = g.zones[ZoneGT(rho)];
  if (zn.dr < kZero) return kNoContact;
  return zn.z + (rho - zn.r) / zn.dr * zn.dz + P.z - X.z;
}

// Sign carrier of the derivative of the contact value along D inside zone k at X.
double Slope(const CVec3& X, const CVec3& D, const ZONE& zn, const CVec3& P) {
  const double ex = X.x - P.x, ey = X.y - P.y;
  return (D.x * ex + D.y * ey) * zn.dz - std::sqrt(ex * ex + ey * ey) * zn.dr * D.z;
}

// The contact value is convex inside one cone zone; finds its minimum on [0, uEnd] when the
// closed form fails through rounding.
double BisectMinimum(const CVec3& S, const CVec3& D, const ZONE& zn, const CVec3& P, double uEnd) {
  double lo = 0.0, hi = uEnd;
  for (int it = 0; it < 80; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (Slope(S + D * mid, D, zn, P) < 0.0)
      lo = mid;
    else
      hi = mid;
  }
  return std::min(ValueAt(S + D * lo, P), ValueAt(S + D * hi, P));
}

}  // namespace

void gradient(const CVec3& X, CVec3& out, const CVec3& P) {
  const double ex = X.x - P.x, ey = X.y - P.y;
  const double rho = std::sqrt(ex * ex + ey * ey);
  const ZONE& zn = g.zones[ZoneGE(rho)];
  out = CVec3(ex * zn.dz, ey * zn.dz, -rho * zn.dr);
  if (std::fabs(out.x) + std::fabs(out.y) + std::fabs(rho * zn.dr) < kZero) out.z = -1.0;
}

double dsegtool(const CVec3& S, const CVec3& E, int k, const CVec3& P) {
  const ZONE& zn = g.zones[k];
  if (zn.dr < kZero) return zn.z + P.z - S.z;
  const double dx = S.x - P.x, dy = S.y - P.y;
  CVec3 grad;
  gradient(S, grad, P);
  const CVec3 D = E - S;
  const double dZ = D.z;
  const double gD = grad.Dot(D);
  if (gD > 0.0) return ValueAt(S, P);
  // A nearly level segment still rises a little: follow it while the value falls, or the
  // cutter could dip by up to the zero threshold.
  if (std::fabs(dZ) < kZero && !(gD < 0.0)) return ValueAt(S, P);

  const double a = D.x * D.x + D.y * D.y;
  const double rNext = g.zones[k + 1].r;
  double uEnd = 1.0;
  if (rNext > Dist2(E, P)) {
    CVec3 gE;
    gradient(E, gE, P);
    if (gE.Dot(D) < 0.0) return ValueAt(E, P);
  } else {
    // Where the segment leaves zone k; a negative discriminant is rounding at the border.
    const double cr = D.x * dy - D.y * dx;
    const double disc = a * rNext * rNext - cr * cr;
    double t = 0.0;
    if (disc > 0.0 && a > 0.0) t = (-(dx * D.x + dy * D.y) + std::sqrt(disc)) / a;
    const CVec3 X = S + D * t;
    if (Slope(X, D, zn, P) < 0.0) return dsegtool(X, E, k + 1, P);
    uEnd = std::clamp(t, 0.0, 1.0);
  }

  // Inside zone k: dc/du = 0 for the cone, squared; the range test drops the foreign root.
  const double m = zn.dz / (dZ * zn.dr);
  const double dd = dx * D.x + dy * D.y;
  const double a2 = a - (a * m) * (a * m);
  const double b2 = dd * (1.0 - a * m * m);
  const double c2 = (dx * dx + dy * dy) - (m * dd) * (m * dd);
  const double disc2 = b2 * b2 - a2 * c2;
  if (disc2 >= 0.0) {
    const double sq = std::sqrt(disc2);
    const double u1 = (-b2 - sq) / a2;
    if (u1 >= 0.0 && u1 < 1.0) return ValueAt(S + D * u1, P);
    const double u2 = (-b2 + sq) / a2;
    if (u2 >= 0.0 && u2 < 1.0) return ValueAt(S + D * u2, P);
  }
  // The value falls at S, so S itself is not the minimum.
  return std::min(ValueAt(S, P), BisectMinimum(S, D, zn, P, uEnd));
}

namespace {

// TComp_dlintool that gives up (no contact) as soon as the segment cannot reach a contact
// value below `limit`: from the point nearest to P the profile only rises, and no point of
// the segment is higher than its higher end.
double Dlin(const CVec3& A, const CVec3& B, const CVec3& P, double limit) {
  const double top = std::max(A.z, B.z);
  auto hopeless = [&](int k, double rho) {
    const ZONE& zn = g.zones[k];
    return zn.z + (rho - zn.r) / zn.dr * zn.dz - top - 1e-9 >= limit;
  };
  const double abx = B.x - A.x, aby = B.y - A.y;
  const double hA = (P.x - A.x) * abx + (P.y - A.y) * aby;
  if (hA <= 0.0) {
    const double rho = Dist2(A, P);
    const int k = ZoneGE(rho);
    if (g.zones[k].dr < kZero || hopeless(k, rho)) return kNoContact;
    return dsegtool(A, B, k, P);
  }
  const double hB = abx * (B.x - P.x) + aby * (B.y - P.y);
  if (hB <= 0.0) {
    const double rho = Dist2(B, P);
    const int k = ZoneGE(rho);
    if (g.zones[k].dr < kZero || hopeless(k, rho)) return kNoContact;
    return dsegtool(B, A, k, P);
  }
  const CVec3 F = A + (B - A) * (hA / (hA + hB));
  const double rho = Dist2(F, P);
  const int k = ZoneGE(rho);
  if (g.zones[k].dr < kZero || hopeless(k, rho)) return kNoContact;
  CVec3 grad;
  gradient(F, grad, P);
  const double s = (B - A).Dot(grad);
  if (s < 0.0) return dsegtool(F, B, k, P);
  if (s > 0.0) return dsegtool(F, A, k, P);
  return ValueAt(F, P);
}

constexpr double kNoLimit = 1e300;

}  // namespace

double TComp_dlintool(const CVec3& A, const CVec3& B, const CVec3& P) {
  return Dlin(A, B, P, kNoLimit);
}

namespace {

// Contact values at or above `limit` are of no interest to the caller and may come back as
// no contact.
double FaceValue(const CVec3& A, const CVec3& B, const CVec3& C, double cphi, double sphi,
                 const CVec3& P, double limit) {
  // The smaller of the edges' and the interior's values; the interior goes first, as on a
  // smooth surface it usually decides and lets the edges give up early.
  double w = kNoContact;
  const double sA = (A.y - P.y) * cphi - (A.x - P.x) * sphi;
  const double sB = (B.y - P.y) * cphi - (B.x - P.x) * sphi;
  const double sC = (C.y - P.y) * cphi - (C.x - P.x) * sphi;
  const bool ab = (sA > 0.0 && sB < 0.0) || (sA < 0.0 && sB > 0.0);
  const bool ac = (sA > 0.0 && sC < 0.0) || (sA < 0.0 && sC > 0.0);
  const bool bc = (sB > 0.0 && sC < 0.0) || (sB < 0.0 && sC > 0.0);
  auto cross = [](const CVec3& U, const CVec3& V, double sU, double sV) {
    return U + (V - U) * (sU / (sU - sV));
  };
  if (ab || ac || bc) {
    CVec3 q1, q2;
    if (ab) {
      q1 = cross(A, B, sA, sB);
      q2 = ac ? cross(A, C, sA, sC) : cross(B, C, sB, sC);
    } else {
      q1 = ac ? cross(A, C, sA, sC) : A;
      q2 = bc ? cross(B, C, sB, sC) : B;
    }
    w = Dlin(q1, q2, P, limit);
  }
  w = std::min(w, Dlin(A, B, P, std::min(w, limit)));
  w = std::min(w, Dlin(A, C, P, std::min(w, limit)));
  w = std::min(w, Dlin(B, C, P, std::min(w, limit)));
  return w;
}

void PlaneDirection(const CVec3& A, const CVec3& B, const CVec3& C, double& cphi, double& sphi) {
  const CVec3 n = (B - A).Cross(C - A);
  double phi = 0.0;
  if (!(std::fabs(n.y) < kZero && std::fabs(n.x) < kZero))
    phi = std::atan2(n.y, n.x) + kPlaneOffset;
  cphi = std::cos(phi);
  sphi = std::sin(phi);
}

}  // namespace

double TComp_srfFaceValue(const CVec3& A, const CVec3& B, const CVec3& C, const CVec3& P) {
  double cphi, sphi;
  PlaneDirection(A, B, C, cphi, sphi);
  return FaceValue(A, B, C, cphi, sphi, P, kNoLimit);
}

int TComp_srfInit(TOOLDEF& tool) {
  if (g.built) return 0;
  g.ball = false;
  g.zones.clear();
  for (int i = 0; i < tool.count; ++i) {
    ZONE zn{tool.height[i], tool.radius[i], 0.0, 0.0};
    if (i + 1 < tool.count) {
      zn.dz = tool.height[i + 1] - tool.height[i];
      zn.dr = tool.radius[i + 1] - tool.radius[i];
    }
    g.zones.push_back(zn);
  }
  g.R = tool.count > 0 ? tool.radius[tool.count - 1] : 0.0;
  g.initialised = tool.count > 0;
  return 0;
}

int TComp_srfInitBall(TOOLDEF& tool, double radius) {
  if (g.built) return 0;
  TComp_srfInit(tool);
  if (radius > 0.0 && std::isfinite(radius)) {
    g.ball = true;
    g.R = radius;
  }
  return 0;
}

bool TComp_srfIsBall() { return g.ball; }

namespace {

// Columns whose square, grown by R, overlaps the open interval (lo, hi): the first and last
// index of a contiguous run, or first > last when none.
void CoveredRange(double lo, double hi, double origin, int n, int& first, int& last) {
  const double R = g.R, cell = g.cell;
  auto passes = [&](long i) {
    const double lower = origin - R + cell * static_cast<double>(i);
    const double upper = origin + cell * static_cast<double>(i + 1) + R;
    return hi > lower && lo < upper;
  };
  double f = std::floor((lo - origin - 3.0 * R) / cell) - 1.0;
  double l = std::ceil((hi - origin + R) / cell) + 1.0;
  long fi = f >= 0.0 ? (f > n ? n : static_cast<long>(f)) : 0;
  long li = l <= n - 1 ? (l >= 0.0 ? static_cast<long>(l) : -1) : n - 1;
  while (fi <= li && !passes(fi)) ++fi;
  while (li >= fi && !passes(li)) --li;
  first = static_cast<int>(fi);
  last = static_cast<int>(li);
}

int g_jobs = 1;  // threads that build a structure

// Runs body(first, last) over [0, n) in blocks taken from a common counter by up to g_jobs
// threads. Only the calling thread talks to the front end: when `report`, it moves the bar
// and reads ESC between its blocks. true = ESC; the other threads then stop at their next
// block.
template <class BODY>
bool ForBlocks(int64_t n, int64_t block, const BODY& body, bool report = true) {
  std::atomic<int64_t> next{0};
  std::atomic<int64_t> done{0};
  std::atomic<bool> stop{false};
  auto run = [&](bool caller) {
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) return;
      const int64_t first = next.fetch_add(block, std::memory_order_relaxed);
      if (first >= n) return;
      const int64_t last = std::min(first + block, n);
      body(first, last);
      const int64_t all = done.fetch_add(last - first, std::memory_order_relaxed) + last - first;
      if (caller && report &&
          pbarStatus_Position(static_cast<int>(std::min<int64_t>(all, INT32_MAX))))
        stop.store(true);
    }
  };
  const int64_t blocks = (n + block - 1) / block;
  jobs_Run(static_cast<int>(std::min<int64_t>(g_jobs, blocks)), [&](int job) { run(job == 0); });
  return stop.load();
}

int GridCount(double extent) {
  const double n = std::trunc(extent / g.cell + 1.0);
  if (!(n >= 1.0)) return 1;
  if (n > 1e9) return 1000000000;
  return static_cast<int>(n);
}

ENTRY MakeEntry(const EXTENT& x, int64_t index) {
  return {x.zhi,
          {FloatBelow(x.xlo), FloatBelow(-x.xhi), FloatBelow(x.ylo), FloatBelow(-x.yhi)},
          FloatBelow(x.zlo),
          static_cast<int32_t>(index)};
}

// The faces' positions ordered by their highest corner, highest first and ties in face
// order (a face without a number for it last): one order for any number of threads, which
// sort a part each of the small keys before the parts are merged.
template <class ENTRIES>
std::vector<int32_t> HighestFirst(const ENTRIES& entries) {
  struct KEY {
    double z;
    int32_t face;
  };
  const int64_t n = static_cast<int64_t>(entries.size());
  std::vector<KEY> keys(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    const double z = entries[k].zhi;
    keys[k] = {z == z ? z : -std::numeric_limits<double>::infinity(), static_cast<int32_t>(k)};
  }
  auto before = [](const KEY& a, const KEY& b) {
    return a.z > b.z || (a.z == b.z && a.face < b.face);
  };
  const int64_t parts = std::clamp<int64_t>(n / 8192, 1, g_jobs);
  const int64_t part = (n + parts - 1) / parts;
  jobs_Run(static_cast<int>(parts), [&](int job) {
    const int64_t first = std::min(n, job * part), last = std::min(n, first + part);
    std::sort(keys.begin() + first, keys.begin() + last, before);
  });
  for (int64_t width = part; width < n; width *= 2)
    for (int64_t first = 0; first + width < n; first += 2 * width)
      std::inplace_merge(keys.begin() + first, keys.begin() + first + width,
                         keys.begin() + std::min(n, first + 2 * width), before);
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) order[k] = keys[k].face;
  return order;
}

bool Build(FACES&& faces, double zFloor) {
  g.faces = std::move(faces);
  g.zFloor = zFloor;
  const int nFaces = static_cast<int>(g.faces.size());
  pbarStatus_Init("Preparing search structure...", nFaces);

  g.cell = 2.0 * g.R;
  if (!(g.cell > 0.0)) g.cell = 1.0;
  g.nx = GridCount(g.xmax - g.xmin);
  g.ny = GridCount(g.ymax - g.ymin);
  while (static_cast<long long>(g.nx) * g.ny > kMaxCells) {
    g.cell *= 2.0;
    g.nx = GridCount(g.xmax - g.xmin);
    g.ny = GridCount(g.ymax - g.ymin);
  }
  const long long nCells = static_cast<long long>(g.nx) * g.ny;

  std::vector<int32_t> ranges(4 * static_cast<size_t>(nFaces));
  std::vector<ENTRY, NoInitAllocator<ENTRY>> entries(static_cast<size_t>(nFaces));
  const bool escaped = ForBlocks(nFaces, kProgressStep, [&](int64_t first, int64_t last) {
    for (int64_t f = first; f < last; ++f) {
      const EXTENT fc(g.faces[f].t);
      int i0, i1, j0, j1;
      CoveredRange(fc.xlo, fc.xhi, g.xmin, g.nx, i0, i1);
      CoveredRange(fc.ylo, fc.yhi, g.ymin, g.ny, j0, j1);
      if (i0 > i1 || j0 > j1) i1 = i0 - 1;
      ranges[4 * f] = i0;
      ranges[4 * f + 1] = i1;
      ranges[4 * f + 2] = j0;
      ranges[4 * f + 3] = j1;
      entries[f] = MakeEntry(fc, f);
    }
  });
  if (escaped) {
    pbarStatus_Term();
    return true;
  }
  // Filled highest face first, every cell's list comes out highest first (ties in face order)
  // without a sort of its own.
  const std::vector<int32_t> order = HighestFirst(entries);
  // Filled by runs of consecutive faces in that order, one a thread; the lists are the same
  // as one thread would make.
  const int runs =
      nCells <= kMaxPartCells ? static_cast<int>(std::clamp<int64_t>(nFaces / 4096, 1, g_jobs)) : 1;
  jobs_FillBuckets(
      runs, static_cast<size_t>(nFaces), static_cast<size_t>(nCells),
      [&](size_t k, auto&& visit) {
        const int f = order[k];
        for (int i = ranges[4 * f]; i <= ranges[4 * f + 1]; ++i)
          for (int j = ranges[4 * f + 2]; j <= ranges[4 * f + 3]; ++j)
            visit(static_cast<size_t>(i) * g.ny + j);
      },
      [&](size_t k) { return entries[order[k]]; }, g.cellStart, g.cellFaces);
  pbarStatus_Term();
  g.built = true;

  // Every list is highest first: a scan may stop at the first face below the height found.
  g.cellSorted.assign(nCells, 0);
  pbarStatus_Init("Z Sorting search structure...", static_cast<int>(nCells));
  const bool stopped = ForBlocks(nCells, 16, [](int64_t first, int64_t last) {
    std::fill(g.cellSorted.begin() + first, g.cellSorted.begin() + last, 1);
  });
  pbarStatus_Term();
  return stopped;
}

FACE MakeFace(const CVec3& a, const CVec3& b, const CVec3& c) {
  FACE f;
  ball_Prepare(a, b, c, f.t);
  f.sc = (a + b + c) / 3.0;
  f.sr = std::sqrt(std::max(
             {(a - f.sc).Dot(a - f.sc), (b - f.sc).Dot(b - f.sc), (c - f.sc).Dot(c - f.sc)})) *
             (1.0 + 1e-12) +
         1e-12;
  f.px = f.py = f.pz = 0.0;
  f.lift = std::numeric_limits<double>::infinity();
  const CVec3 n = (b - a).Cross(c - a);
  const double len = n.Length();
  // Steep faces (over 80 degrees) keep no plane bound: it would be of no use.
  if (len > 0.0 && std::fabs(n.z) > 0.17 * len) {
    f.px = -n.x / n.z;
    f.py = -n.y / n.z;
    f.pz = a.z - f.px * a.x - f.py * a.y;
    const double slope = std::sqrt(f.px * f.px + f.py * f.py);
    double lift = -std::numeric_limits<double>::infinity();
    if (g.ball) {
      // The ball resting on the plane: its centre stands R / cos(slope) above the plane.
      lift = g.R * (std::sqrt(1.0 + slope * slope) - 1.0);
    } else {
      // Highest of slope * r - height over the profile points: the polyline is convex, so
      // its drop onto a plane of that slope is reached at one of them.
      for (const ZONE& zn : g.zones) lift = std::max(lift, slope * zn.r - zn.z);
    }
    f.lift = lift + 1e-9 * (1.0 + std::fabs(f.pz) + slope * g.R);
  }
  return f;
}

}  // namespace

void TComp_srfSetJobs(int jobs) { g_jobs = std::max(1, jobs); }

bool TComp_srfBuildSearchStructure(std::vector<CVec3> corners, const CVec3& bbMin,
                                   const CVec3& bbMax, double zFloor) {
  if (g.built) return false;
  g.xmin = bbMin.x;
  g.ymin = bbMin.y;
  g.zmin = bbMin.z;
  g.xmax = bbMax.x;
  g.ymax = bbMax.y;
  g.zmax = bbMax.z;
  g.transformed = true;
  FACES faces(corners.size() / 3);  // every face is written by MakeFace
  g.steepest.assign(g.ball ? 0 : faces.size(), {1.0, 0.0});
  ForBlocks(
      static_cast<int64_t>(faces.size()), 4096,
      [&](int64_t first, int64_t last) {
        for (int64_t f = first; f < last; ++f) {
          faces[f] = MakeFace(corners[3 * f], corners[3 * f + 1], corners[3 * f + 2]);
          // The plane through the steepest descent is the profile's way to a face's interior.
          if (!g.ball)
            PlaneDirection(corners[3 * f], corners[3 * f + 1], corners[3 * f + 2],
                           g.steepest[f].first, g.steepest[f].second);
        }
      },
      false);
  // The corners' memory serves the grid.
  std::vector<CVec3>().swap(corners);
  return Build(std::move(faces), zFloor);
}

bool TComp_srfBuildSearchStructure(std::vector<CVec3> corners, double zFloor) {
  if (g.built) return false;
  CVec3 lo(123456789.0, 123456789.0, 123456789.0), hi(-123456789.0, -123456789.0, -123456789.0);
  for (const CVec3& v : corners) {
    lo = CVec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
    hi = CVec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
  }
  return TComp_srfBuildSearchStructure(std::move(corners), lo, hi, zFloor);
}

namespace {

double SegmentDistance(double px, double py, const CVec3& A, const CVec3& B) {
  const double ux = B.x - A.x, uy = B.y - A.y;
  const double wx = px - A.x, wy = py - A.y;
  const double uu = ux * ux + uy * uy;
  double t = uu > 0.0 ? (wx * ux + wy * uy) / uu : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = wx - t * ux, dy = wy - t * uy;
  return std::sqrt(dx * dx + dy * dy);
}

// Distance in XY from P to the face (0 inside), a little short rather than long.
double XYDistance(const FACE& f, const CVec3& P) {
  auto side = [&](const CVec3& U, const CVec3& V) {
    return (V.x - U.x) * (P.y - U.y) - (V.y - U.y) * (P.x - U.x);
  };
  const CVec3 &a = f.t.a, &b = f.t.b, &c = f.t.c;
  const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
  if ((s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0) || (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0)) return 0.0;
  const double d = std::min({SegmentDistance(P.x, P.y, a, b), SegmentDistance(P.x, P.y, b, c),
                             SegmentDistance(P.x, P.y, c, a)});
  return std::max(0.0, d - 1e-9 * (1.0 + d));
}

}  // namespace

namespace {

size_t CellOf(double x, double y) {
  double fi = std::trunc((x - g.xmin) / g.cell);
  double fj = std::trunc((y - g.ymin) / g.cell);
  if (!(fi >= 0.0)) fi = 0.0;
  if (fi >= g.nx) fi = g.nx - 1;
  if (!(fj >= 0.0)) fj = 0.0;
  if (fj >= g.ny) fj = g.ny - 1;
  return static_cast<size_t>(fi) * g.ny + static_cast<size_t>(fj);
}

// The face that decided this thread's last query: the next point along the path usually
// rests on it too, and starting from its height lets the bounds pass over most other faces.
// Any face's own height is a lower bound of the answer, so the result stays exact.
thread_local size_t t_lastFace = 0;

double CompBall(const DCRV3& p) {
  const size_t c = CellOf(p.x, p.y);
  const double R = g.R, R2 = R * R;
  const bool sorted = g.cellSorted[c] != 0;
  double h = g.zFloor;
  if (t_lastFace < g.faces.size()) {
    const double centre = ball_Centre(g.faces[t_lastFace].t, p.x, p.y, R);
    if (centre - R > h) h = centre - R;
  }
  // The same order and the same kinds of bounds as for a profile, with the ball's own
  // heights: the highest corner less the ball at the face's distance, and the ball resting on
  // the face's plane.
  const WINDOW reach = Window(p.x - R, p.x + R, p.y - R, p.y + R);
  for (int64_t k = g.cellStart[c], e = g.cellStart[c + 1]; k < e; ++k) {
    const ENTRY& f = g.cellFaces[k];
    if (!(f.zhi > h)) {
      if (sorted) break;
      continue;
    }
    if (!Overlaps(f, reach)) continue;
    const double ex = std::max(std::max(f.xlo() - p.x, p.x - f.xhi()), 0.0);
    const double ey = std::max(std::max(f.ylo() - p.y, p.y - f.yhi()), 0.0);
    const double d2 = ex * ex + ey * ey;
    if (d2 >= R2) continue;
    // The highest corner less the ball at the face's distance, zhi - (R - sqrt(R² - d²)),
    // must beat h: sqrt(R² - d²) > m, squared where m is positive.
    if (d2 > 0.0) {
      const double m = h - f.zhi + R - 1e-9;
      if (m > 0.0 && !(R2 - d2 > m * m)) continue;
    }
    const FACE& pl = g.faces[f.face];
    if (!(pl.pz + pl.px * p.x + pl.py * p.y + pl.lift > h)) continue;
    const double centre = ball_Centre(pl.t, p.x, p.y, R);
    if (centre - R > h) {
      h = centre - R;
      t_lastFace = static_cast<size_t>(f.face);
    }
  }
  return h;
}

}  // namespace

double TComp_srfComp(const DCRV3& p) {
  if (!g.built || g.nx <= 0 || g.ny <= 0 || g.zones.empty()) return g.zFloor;
  if (g.ball) return CompBall(p);
  const size_t c = CellOf(p.x, p.y);
  const CVec3 P(p.x, p.y, 0.0);
  const double R = g.R;
  const bool sorted = g.cellSorted[c] != 0;
  double h = g.zFloor;

  // Faces are taken in list order (highest first in crowded cells) and skipped when an upper
  // bound of what they can give does not beat the height found so far: the highest corner
  // less the profile at the face's distance, and the drop onto the face's plane.
  const WINDOW reach = Window(P.x - R, P.x + R, P.y - R, P.y + R);
  for (int64_t k = g.cellStart[c], e = g.cellStart[c + 1]; k < e; ++k) {
    const ENTRY& f = g.cellFaces[k];
    if (!(f.zhi > h)) {
      if (sorted) break;  // highest first: nothing further can raise h
      continue;
    }
    if (!Overlaps(f, reach)) continue;
    const double ex = std::max(std::max(f.xlo() - P.x, P.x - f.xhi()), 0.0);
    const double ey = std::max(std::max(f.ylo() - P.y, P.y - f.yhi()), 0.0);
    const double d2 = ex * ex + ey * ey;
    if (d2 >= R * R) continue;  // nothing of the face is in reach
    if (d2 > 0.0 && !(f.zhi - ProfileHeight(std::sqrt(d2)) + 1e-9 > h)) continue;
    const FACE& pl = g.faces[f.face];
    if (!(pl.pz + pl.px * P.x + pl.py * P.y + pl.lift > h)) continue;
    const double d = XYDistance(pl, P);
    if (d >= R) continue;
    if (d > 0.0 && !(f.zhi - ProfileHeight(d) + 1e-9 > h)) continue;
    const auto [cphi, sphi] = g.steepest[f.face];
    const double v = FaceValue(pl.t.a, pl.t.b, pl.t.c, cphi, sphi, P, -h);
    if (-v > h) h = -v;
  }
  return h;
}

bool TComp_srfSweepClear(const CVec3& tipFrom, const CVec3& tipTo, double tol) {
  if (!g.built || !g.ball || g.nx <= 0 || g.ny <= 0) return true;
  const double R = g.R, lim = R - tol;
  if (!(lim > 0.0)) return true;
  const double lim2 = lim * lim;
  const CVec3 c0 = tipFrom + CVec3(0.0, 0.0, R), c1 = tipTo + CVec3(0.0, 0.0, R);
  const CVec3 dc = c1 - c0;
  const double uu = dc.Dot(dc);
  // Both ends rest on the part or above it, so every point of every face lies at least R from
  // each end; a point at least R from both ends of a move of length L is at least
  // sqrt(R² - L²/4) from every point between them. A short move is clear without a face.
  const double need = lim + 1e-7 * (1.0 + lim);
  if (R * R - 0.25 * uu > need * need) return true;
  // For the same reason a point within lim of the move is nearest to a point of its middle,
  // more than sqrt(R² - lim²) from either end: the faces need only keep clear of that part.
  const double length = std::sqrt(uu);
  const double cut = std::clamp(std::sqrt(R * R - lim2) - 1e-7 * (1.0 + R), 0.0, 0.5 * length);
  const CVec3 along = length > 0.0 ? dc / length : CVec3();
  const CVec3 m0 = c0 + along * cut, m1 = c1 - along * cut;
  const CVec3 dm = m1 - m0;
  const double mm = dm.Dot(dm);
  const double xlo = std::min(m0.x, m1.x) - lim, xhi = std::max(m0.x, m1.x) + lim;
  const double ylo = std::min(m0.y, m1.y) - lim, yhi = std::max(m0.y, m1.y) + lim;
  const double zlo = std::min(m0.z, m1.z) - lim, zhi = std::max(m0.z, m1.z) + lim;
  const WINDOW near = Window(xlo, xhi, ylo, yhi);
  // Every face within reach of a point of the middle is listed in that point's cell; the
  // middle crosses the cells between the cells of its ends.
  const size_t cA = CellOf(m0.x, m0.y), cB = CellOf(m1.x, m1.y);
  const int i0 = static_cast<int>(std::min(cA, cB) / g.ny),
            i1 = static_cast<int>(std::max(cA, cB) / g.ny);
  const int jA = static_cast<int>(cA % g.ny), jB = static_cast<int>(cB % g.ny);
  const int j0 = std::min(jA, jB), j1 = std::max(jA, jB);
  for (int i = i0; i <= i1; ++i)
    for (int j = j0; j <= j1; ++j) {
      const size_t c = static_cast<size_t>(i) * g.ny + j;
      const bool sorted = g.cellSorted[c] != 0;
      for (int64_t k = g.cellStart[c], e = g.cellStart[c + 1]; k < e; ++k) {
        const ENTRY& f = g.cellFaces[k];
        if (!(f.zhi > zlo)) {
          if (sorted) break;
          continue;
        }
        if (!Overlaps(f, near) || !(f.zlo < zhi)) continue;
        const FACE& pl = g.faces[f.face];
        // The middle passes the sphere round the face farther than the limit.
        {
          const CVec3 w = pl.sc - m0;
          const double u = mm > 0.0 ? std::clamp(w.Dot(dm) / mm, 0.0, 1.0) : 0.0;
          const CVec3 e = w - dm * u;
          const double reach = lim + pl.sr;
          if (e.Dot(e) >= reach * reach) continue;
        }
        const BALL_TRI& t = pl.t;
        if (t.n.z != 0.0 || t.n.x != 0.0 || t.n.y != 0.0) {
          // A middle that stays on one side of the face's plane, farther than the limit, keeps
          // that distance to the face.
          const double d0 = t.n.Dot(m0 - t.a), d1 = t.n.Dot(m1 - t.a);
          if ((d0 >= lim && d1 >= lim) || (d0 <= -lim && d1 <= -lim)) continue;
        }
        if (ball_MoveStaysClear(m0, m1, t, lim)) continue;
        // The ends stand where the ball touches without cutting: only what lies between them
        // can come nearer.
        if (ball_SegmentTriangleDist2(c0, c1, t.a, t.b, t.c, false) < lim2) return false;
      }
    }
  return true;
}

void TComp_srfTerm() {
  g.zones.clear();
  g.zones.shrink_to_fit();
  g.faces.clear();
  g.faces.shrink_to_fit();
  g.steepest.clear();
  g.steepest.shrink_to_fit();
  g.cellStart.clear();
  g.cellStart.shrink_to_fit();
  g.cellFaces.clear();
  g.cellFaces.shrink_to_fit();
  g.cellSorted.clear();
  g.cellSorted.shrink_to_fit();
  g.nx = g.ny = 0;
  g.R = 0.0;
  g.ball = false;
  g.initialised = false;
  g.built = false;
  g.transformed = false;
}

TCOMP_GRID_INFO TComp_srfGridInfo() {
  TCOMP_GRID_INFO info;
  info.built = g.built;
  info.reach = g.R;
  info.cell = g.cell;
  info.nx = g.nx;
  info.ny = g.ny;
  info.xmin = g.xmin;
  info.ymin = g.ymin;
  return info;
}

std::vector<int> TComp_srfCellFaces(int i, int j) {
  std::vector<int> out;
  if (!g.built || i < 0 || j < 0 || i >= g.nx || j >= g.ny) return out;
  const size_t c = static_cast<size_t>(i) * g.ny + j;
  for (int64_t k = g.cellStart[c]; k < g.cellStart[c + 1]; ++k) out.push_back(g.cellFaces[k].face);
  return out;
}
