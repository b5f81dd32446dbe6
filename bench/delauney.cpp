// Delaunay triangulation speed: random points in a square and the simulation's lattices, with
// plain and robust predicates, against CGAL's Delaunay_triangulation_2 (exact predicates,
// inexact constructions) on the same points when CGAL is installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Delauney/Delauney2D.h"
#include "Delauney/PlanarGeometry.h"
#include "TriMesh/TriangleMesh.h"

#if __has_include(<CGAL/Delaunay_triangulation_2.h>) && __has_include(<gmp.h>)
// Defined only when both the CGAL triangulation header and gmp.h can be found, and it is what
// compiles BM_Cgal below.
#define VORN_HAVE_CGAL 1
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

struct Pt {
  double x, y;
};

// Each size is generated on its first use and then kept, so every later run reuses the same
// points. The seed depends on n, so each size is its own reproducible set. Sizes other than 10000
// and 100000 all share slot 2.
const std::vector<Pt>& RandomSquare(int n) {
  static std::vector<std::vector<Pt>> cache(3);
  const int slot = n == 10000 ? 0 : n == 100000 ? 1 : 2;
  std::vector<Pt>& p = cache[slot];
  if (p.empty()) {
    std::mt19937_64 rng(12345 + n);
    std::uniform_real_distribution<double> u(-508.0, 508.0);
    p.resize(n);
    for (Pt& q : p) q = {u(rng), u(rng)};
  }
  return p;
}

// Points every `step` mm inside the disc of radius 508 mm, as the simulation grid lays them.
const std::vector<Pt>& Lattice(int which) {
  // Slot 0 holds the 3.81 mm lattice and slot 1 the 1 mm one. Each is filled only on its first
  // call.
  static std::vector<Pt> cache[2];
  std::vector<Pt>& p = cache[which];
  if (p.empty()) {
    const double step = which == 0 ? 3.81 : 1.0, radius = 508.0;
    // The half-width of the square scanned for points, in steps, with one step of margin: 508 /
    // 3.81 gives 133.3, truncated to 133, plus 1 is 134; for the 1 mm step it is 509.
    const int m = static_cast<int>(radius / step) + 1;
    for (int i = -m; i <= m; ++i)
      for (int j = -m; j <= m; ++j) {
        const double x = i * step, y = j * step;
        // Keeps points on or inside the circle, comparing squared lengths so no square root is
        // needed.
        if (x * x + y * y <= radius * radius) p.push_back({x, y});
      }
  }
  return p;
}

// Maps the benchmark argument 0 to 4 onto a point set, in the same order as kNames. Any other
// value gives the 1 mm lattice.
const std::vector<Pt>& Points(int set) {
  switch (set) {
    case 0: return RandomSquare(10000);
    case 1: return RandomSquare(100000);
    case 2: return RandomSquare(1000000);
    case 3: return Lattice(0);
    default: return Lattice(1);
  }
}

const char* kNames[] = {"random10k", "random100k", "random1M", "lattice3.81", "lattice1"};

// range(0) selects the point set and range(1) turns the robust predicates on (nonzero) or off.
void BM_Vorn(benchmark::State& state) {
  const std::vector<Pt>& pts = Points(static_cast<int>(state.range(0)));
  CBasic2Dpred_Rob& pred = dl_Predicates();
  pred.robust = state.range(1) != 0;
  std::size_t faces = 0;
  for (auto _ : state) {
    // A new work mesh is filled in every iteration, so copying the points is part of the timed
    // cost.
    PlanarGeometry::CTriangleMesh2 work;
    work.vertices.reserve(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
      work.vertices.push_back({pts[i].x, pts[i].y, static_cast<int32_t>(i)});
    PlanarGeometry::Delauney2D(work, true);
    faces = work.RealTriangleCount();
    benchmark::DoNotOptimize(faces);
  }
  state.SetLabel(std::string(kNames[state.range(0)]) + (pred.robust ? " robust" : " plain"));
  state.counters["points"] = static_cast<double>(pts.size());
  state.counters["faces"] = static_cast<double>(faces);
  // The predicate object is shared, so it is set back to robust here; a plain run then does not
  // carry over into later benchmarks.
  pred.robust = true;
}
// Five point sets times two predicate modes gives ten runs.
BENCHMARK(BM_Vorn)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole mesh path (projection, triangulation, face lists, box) as the simulation runs it.
void BM_VornMesh(benchmark::State& state) {
  const std::vector<Pt>& pts = Points(static_cast<int>(state.range(0)));
  CTriangleMesh mesh;
  // The vertices are inserted once, outside the timed loop, and every iteration triangulates the
  // same mesh again.
  for (const Pt& p : pts) mesh.InsertVertex(p.x, p.y, 0.0);
  for (auto _ : state) {
    Delauney2D(mesh, CVec3(0, 0, -1), 0);
    benchmark::DoNotOptimize(mesh.faces.data());
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["faces"] = static_cast<double>(mesh.FaceCount());
}
BENCHMARK(BM_VornMesh)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VORN_HAVE_CGAL
void BM_Cgal(benchmark::State& state) {
  using K = CGAL::Exact_predicates_inexact_constructions_kernel;
  using DT = CGAL::Delaunay_triangulation_2<K>;
  const std::vector<Pt>& pts = Points(static_cast<int>(state.range(0)));
  std::vector<K::Point_2> cp;
  cp.reserve(pts.size());
  for (const Pt& p : pts) cp.emplace_back(p.x, p.y);
  std::size_t faces = 0;
  for (auto _ : state) {
    DT dt;
    dt.insert(cp.begin(), cp.end());
    faces = dt.number_of_faces();
    benchmark::DoNotOptimize(faces);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["points"] = static_cast<double>(pts.size());
  state.counters["faces"] = static_cast<double>(faces);
}
// Runs all five sets, the same ones BM_Vorn uses, for a side-by-side comparison.
BENCHMARK(BM_Cgal)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
