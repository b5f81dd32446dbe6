// The simulated stock against the model and against the compensation that made the path:
// the ball must not cut into the model (beyond the tolerance of the tool path), and
// where the path passed, the stock must come down to what the compensated tool reaches
// (up to the scallops between the spiral's revolutions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/PathPatterns.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "core/RecorderFrontEnd.h"
#include "model/PrebenchModel.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"

namespace {

// Faces bucketed on a square grid in XY for point queries against the model.
class FaceGrid {
 public:
  FaceGrid(const CTriangleMesh& m, double half, double cell)
      : m_(m), half_(half), cell_(cell), n_(static_cast<int>(2 * half / cell) + 2) {
    buckets_.resize(static_cast<size_t>(n_) * n_);
    for (int f = 0; f < m.FaceCount(); ++f) {
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (int k = 0; k < 3; ++k) {
        const CVec3& p = m.vertices[m.faces[f].v[k]].pos;
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
      for (int j = Index(y0); j <= Index(y1); ++j)
        for (int i = Index(x0); i <= Index(x1); ++i) buckets_[j * n_ + i].push_back(f);
    }
  }
  // Highest point of the model above (x, y); -inf where there is none.
  double Height(double x, double y) const {
    double best = -HUGE_VAL;
    for (int f : buckets_[Index(y) * n_ + Index(x)]) {
      const CVec3 &a = P(f, 0), &b = P(f, 1), &c = P(f, 2);
      const double d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (std::fabs(d) < 1e-12) continue;
      const double u = ((x - a.x) * (c.y - a.y) - (y - a.y) * (c.x - a.x)) / d;
      const double v = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / d;
      if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9) continue;
      best = std::max(best, a.z + u * (b.z - a.z) + v * (c.z - a.z));
    }
    return best;
  }
  // Distance from q to the model, over the faces of the buckets within `reach` of q.
  double Distance(const CVec3& q, double reach) const {
    double best = HUGE_VAL;
    for (int j = Index(q.y - reach); j <= Index(q.y + reach); ++j)
      for (int i = Index(q.x - reach); i <= Index(q.x + reach); ++i)
        for (int f : buckets_[j * n_ + i]) best = std::min(best, PointTriangle(q, f));
    return best;
  }

 private:
  const CVec3& P(int f, int k) const { return m_.vertices[m_.faces[f].v[k]].pos; }
  int Index(double v) const { return std::clamp(static_cast<int>((v + half_) / cell_), 0, n_ - 1); }
  // Closest point on a triangle (Ericson, Real-Time Collision Detection 5.1.5).
  double PointTriangle(const CVec3& p, int f) const {
    const CVec3 &a = P(f, 0), &b = P(f, 1), &c = P(f, 2);
    const CVec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0 && d2 <= 0) return ap.Length();
    const CVec3 bp = p - b;
    const double d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0 && d4 <= d3) return bp.Length();
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).Length();
    const CVec3 cp = p - c;
    const double d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0 && d5 <= d6) return cp.Length();
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).Length();
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
      return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).Length();
    const double denom = 1.0 / (va + vb + vc);
    return (p - (a + ab * (vb * denom) + ac * (vc * denom))).Length();
  }

  const CTriangleMesh& m_;
  double half_, cell_;
  int n_;
  std::vector<std::vector<int>> buckets_;
};

struct Measure {
  int reached = 0;
  double verticalGouge = -HUGE_VAL;  // model height - stock height, largest
  double normalGouge = 0;            // distance into the model of the deepest stock point
  double excessMax = -HUGE_VAL;      // stock height - compensated tip height
  double excessMean = 0;
};

Measure MillAndMeasure(double resolution) {
  auto model = std::make_unique<CPrebenchModel>();
  b_NewBase(model->base);
  model->base.radius = 200;
  model->base.outletDiameter = 150;
  model->base.channel[0].enabled = true;  // 90 degrees
  model->base.channel[3].enabled = true;  // 180 degrees
  PREBENCH_INPUT in = model->SetData(true);
  EXPECT_EQ(model->InputChanged(&in), MODEL_REBUILD::Rebuilt);
  BASE& b = model->base;
  Cnc& parm = cnc;  // the built-in ball end: radius 12.7, step over 8.382

  // The main spiral of the milling plan, compensated.
  std::vector<DCRV3> path;
  EXPECT_FALSE(path_CircleSpiral(b.radius + parm.toolRadius - parm.stepOver, parm.stepOver,
                                 b.blockThickness, 0.05, path));
  EXPECT_FALSE(CalculateToolPath(b, "Calculating tool path...", path));
  std::unique_ptr<CTriangleMesh> result(simu_Simulate(path, b, parm, resolution, 5));
  EXPECT_TRUE(result);

  std::unique_ptr<CTriangleMesh> surface(bf_ConcatenateMeshes(b));
  const FaceGrid grid(*surface, b.radius + 1, 8.0);
  EXPECT_FALSE(Rad_Init(surface.get(), 0.0, "reach"));
  Measure m;
  for (int j = 0; j < simu_RowCount(); ++j) {
    for (int k = 0; k < simu_CellCount(j); ++k) {
      const DCRV3 c = simu_Cell(j, k);
      if (c.z >= SIMU_START_HEIGHT) continue;
      ++m.reached;
      const double modelZ = grid.Height(c.x, c.y);
      const double gouge = modelZ - c.z;
      m.verticalGouge = std::max(m.verticalGouge, gouge);
      if (gouge > 0)
        m.normalGouge = std::max(m.normalGouge, grid.Distance(CVec3(c.x, c.y, c.z), 2.0));
      const double excess = c.z - TComp_srfComp(c);
      m.excessMax = std::max(m.excessMax, excess);
      m.excessMean += excess;
    }
  }
  Rad_Term();
  m.excessMean /= std::max(1, m.reached);
  return m;
}

TEST(SimuVsCompensation, NoGougeAndDownToTheToolsReach) {
  RecorderFrontEnd rec;
  for (double res : {5.08, 3.81}) {
    const Measure m = MillAndMeasure(res);
    SCOPED_TRACE(res);
    // The spiral runs one step over beyond the rim: every cell of the disc is reached.
    int cells = 0;
    for (int j = 0; j < simu_RowCount(); ++j) cells += simu_CellCount(j);
    EXPECT_EQ(m.reached, cells);
    // The ball end is compensated as the true ball and every straight move is refined until
    // the ball cuts no deeper than 0.004 mm along the surface normal: the stock lies at most
    // a few microns inside the model (0.0027 and 0.0033 normal, 0.0035 and 0.0041 vertical
    // measured; with the chord profile and unrefined moves it was 0.10 normal and up to 0.85
    // vertical on the steep channel walls).
    EXPECT_LE(m.normalGouge, 0.005);
    EXPECT_LE(m.verticalGouge, 0.006);
    // Never higher than the compensated tip at the cell plus the scallop between two
    // revolutions (0.69 mm on flat ground for 8.382 over a 12.7 ball, more on slopes;
    // 2.07 and 1.94 measured).
    EXPECT_LE(m.excessMax, 2.5);
    EXPECT_GT(m.excessMax, 0.3);
    std::printf(
        "resolution %.2f: %d cells, gouge %.4f vertical / %.4f normal, "
        "excess max %.4f mean %.4f\n",
        res, m.reached, m.verticalGouge, m.normalGouge, m.excessMax, m.excessMean);
  }
}

}  // namespace
