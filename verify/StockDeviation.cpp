/*
 * Colours the simulated stock mesh by how far each of its points lies from the part's top. PartTop
 * buckets the part's triangles by their XY extent into square cells and answers the highest part
 * height over a point. verify_StockDeviation takes the vertices of the first place.stockFaces
 * faces as stock points and measures each one against PartTop. It sorts those stock faces into one
 * mesh per colour band and puts every other face into a mesh that keeps the simulation's colour.
 * It also gathers the deepest cut, the largest stock left and the 99th percentile.
 * verify_DescribeStock turns those figures into one line of text.
 */
#include "verify/StockDeviation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "TriMesh/TriangleMesh.h"
#include "verify/DeviationMap.h"

namespace {

// The part's top height over any point: triangles bucketed by their extent in XY.
class PartTop {
 public:
  // tris_ is held by reference, so the vector passed in must outlive this object.
  PartTop(const std::vector<VERIFY_TRI>& tris, double cell) : tris_(tris), cell_(cell) {
    double lx = 1e300, ly = 1e300, hx = -1e300, hy = -1e300;
    for (const VERIFY_TRI& t : tris_)
      for (const CVec3& v : t) {
        lx = std::min(lx, v.x), ly = std::min(ly, v.y);
        hx = std::max(hx, v.x), hy = std::max(hy, v.y);
      }
    // With no triangles, cells_ stays empty and At returns NaN everywhere.
    if (tris_.empty()) return;
    x0_ = lx, y0_ = ly;
    // An extent of 52 mm in 5 mm cells gives 11 columns.
    nx_ = static_cast<int>((hx - lx) / cell_) + 1;
    ny_ = static_cast<int>((hy - ly) / cell_) + 1;
    cells_.resize(static_cast<size_t>(nx_) * ny_);
    for (size_t k = 0; k < tris_.size(); ++k) {
      const VERIFY_TRI& t = tris_[k];
      const double area =
          (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
      // Dropping near-zero projected areas also keeps At from dividing by them.
      if (std::fabs(area) < 1e-9) continue;  // a wall, edge-on from above
      const int i0 = I(std::min({t[0].x, t[1].x, t[2].x}), x0_, nx_);
      const int i1 = I(std::max({t[0].x, t[1].x, t[2].x}), x0_, nx_);
      const int j0 = I(std::min({t[0].y, t[1].y, t[2].y}), y0_, ny_);
      const int j1 = I(std::max({t[0].y, t[1].y, t[2].y}), y0_, ny_);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) cells_[static_cast<size_t>(j) * nx_ + i].push_back(k);
    }
  }
  // NaN where the part has no top.
  double At(double x, double y) const {
    double top = std::nan("");
    if (cells_.empty()) return top;
    const double fi = std::floor((x - x0_) / cell_), fj = std::floor((y - y0_) / cell_);
    // This also rejects NaN coordinates, since every comparison with NaN is false.
    if (!(fi >= 0.0 && fj >= 0.0 && fi < nx_ && fj < ny_)) return top;
    const int i = static_cast<int>(fi), j = static_cast<int>(fj);
    for (size_t k : cells_[static_cast<size_t>(j) * nx_ + i]) {
      const VERIFY_TRI& t = tris_[k];
      const double ax = t[0].x, ay = t[0].y, bx = t[1].x, by = t[1].y, cx = t[2].x, cy = t[2].y;
      const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
      const double u = ((bx - x) * (cy - y) - (cx - x) * (by - y)) / area;
      const double v = ((cx - x) * (ay - y) - (ax - x) * (cy - y)) / area;
      const double w = 1.0 - u - v;
      // The small slack lets a point on an edge shared by two triangles count for both.
      if (u < -1e-9 || v < -1e-9 || w < -1e-9) continue;
      const double z = u * t[0].z + v * t[1].z + w * t[2].z;
      if (std::isnan(top) || z > top) top = z;
    }
    return top;
  }

 private:
  int I(double v, double o, int n) const {
    return static_cast<int>(std::clamp(std::floor((v - o) / cell_), 0.0, double(n - 1)));
  }
  const std::vector<VERIFY_TRI>& tris_;
  double cell_, x0_ = 0.0, y0_ = 0.0;
  int nx_ = 0, ny_ = 0;
  std::vector<std::vector<size_t>> cells_;
};

void AddFace(CTriangleMesh& m, const CVec3& a, const CVec3& b, const CVec3& c) {
  const int i = m.InsertVertex(a), j = m.InsertVertex(b), k = m.InsertVertex(c);
  m.AddFace(i, j, k);
}

}  // namespace

STOCK_DEVIATION verify_StockDeviation(const CTriangleMesh& sim, const SIMU_PLACEMENT& place,
                                      const std::vector<VERIFY_TRI>& part, double tolerance) {
  STOCK_DEVIATION out;
  // The part's top is bucketed in 5 mm cells.
  const PartTop top(part, 5.0);
  std::map<uint32_t, std::unique_ptr<CTriangleMesh>> bands;
  auto rest = std::make_unique<CTriangleMesh>();
  // The non-stock mesh keeps the simulation's own colour.
  std::copy(std::begin(sim.color), std::end(sim.color), rest->color);
  // Deviations at the stock's own points (the milled heights), a face coloured by the worst
  // of its corners: a cut into the part where any corner has one, else the most stock left.
  // (A face's inside only interpolates between the points and means nothing on its own.)
  const int nv = static_cast<int>(sim.vertices.size());
  std::vector<double> dev(static_cast<size_t>(nv), std::nan(""));
  std::vector<char> stockPoint(static_cast<size_t>(nv), 0);
  for (size_t f = 0; f < sim.faces.size() && f < place.stockFaces; ++f)
    for (int c = 0; c < 3; ++c) {
      const int v = sim.faces[f].v[c];
      if (v >= 0 && v < nv) stockPoint[static_cast<size_t>(v)] = 1;
    }
  std::vector<double> left;
  for (int v = 0; v < nv; ++v) {
    if (!stockPoint[static_cast<size_t>(v)]) continue;
    const CVec3 p = sim.vertices[v].pos;
    // The stock point is mapped into the part's frame: height as shiftZ less z, Y as shiftY less
    // y, and X unchanged. A positive d is stock left above the part; a negative d is a cut below
    // its top.
    const double d = (place.shiftZ - p.z) - top.At(p.x, place.shiftY - p.y);
    dev[static_cast<size_t>(v)] = d;
    if (std::isnan(d)) continue;
    ++out.measured;
    // deepestCut starts at 0, so it stays 0 when no point lies below the part's top.
    out.deepestCut = std::max(out.deepestCut, -d);
    left.push_back(d);
  }
  for (size_t f = 0; f < sim.faces.size(); ++f) {
    const CFace3& face = sim.faces[f];
    // Faces with out-of-range corners go into no mesh at all.
    if (face.v[0] < 0 || face.v[1] < 0 || face.v[2] < 0 || face.v[0] >= nv || face.v[1] >= nv ||
        face.v[2] >= nv)
      continue;
    const CVec3 a = sim.vertices[face.v[0]].pos, b = sim.vertices[face.v[1]].pos,
                c = sim.vertices[face.v[2]].pos;
    CTriangleMesh* into = rest.get();
    if (f < place.stockFaces) {
      double lo = std::nan(""), hi = std::nan("");
      for (int k = 0; k < 3; ++k) {
        const double d = dev[static_cast<size_t>(face.v[k])];
        if (std::isnan(d)) continue;
        lo = std::isnan(lo) ? d : std::min(lo, d);
        hi = std::isnan(hi) ? d : std::max(hi, d);
      }
      // Corners of -0.2, 0.0 and 0.5 with tolerance 0.05 give the gouge colour; a face whose
      // corners are all NaN gets the no-part colour.
      const uint32_t colour = verify_DeviationColour(lo < -tolerance ? lo : hi, tolerance);
      // std::map orders the band meshes by colour value, not by legend order.
      auto& mesh = bands[colour];
      if (!mesh) {
        mesh = std::make_unique<CTriangleMesh>();
        mesh->color[0] = ((colour >> 16) & 0xFF) / 255.0f;
        mesh->color[1] = ((colour >> 8) & 0xFF) / 255.0f;
        mesh->color[2] = (colour & 0xFF) / 255.0f;
        mesh->color[3] = 1.0f;
      }
      into = mesh.get();
    }
    AddFace(*into, a, b, c);
  }
  if (!left.empty()) {
    out.largestLeft = *std::max_element(left.begin(), left.end());
    // With 200 values, k = 198, so nth_element puts the 199th smallest value there.
    const size_t k = std::min(left.size() - 1, static_cast<size_t>(0.99 * left.size()));
    std::nth_element(left.begin(), left.begin() + static_cast<long>(k), left.end());
    out.left99 = left[k];
  }
  for (auto& [colour, mesh] : bands) out.meshes.push_back(std::move(mesh));
  // The rest mesh is always last, even when it holds no face.
  out.meshes.push_back(std::move(rest));
  for (auto& m : out.meshes) {
    m->CDUpdateVertexFaceList();
    m->CalcFaceNormals();
    m->CalcMinMax();
  }
  return out;
}

std::string verify_DescribeStock(const STOCK_DEVIATION& d, double tolerance, bool metric) {
  const double unit = metric ? 1.0 : 25.4;
  auto len = [&](double mm) {
    char b[40];
    // Inches print to four decimals with a double-quote sign.
    std::snprintf(b, sizeof b, metric ? "%.3f mm" : "%.4f\"", mm / unit);
    return std::string(b);
  };
  if (d.measured == 0) return "Deviation from the part: the simulated stock lies beside no part";
  return "Deviation from the part: " +
         (d.deepestCut > tolerance ? "cut into it up to " + len(d.deepestCut)
                                   : std::string("no cut into it")) +
         "; stock left up to " + len(std::max(0.0, d.largestLeft)) + ", 99% within " +
         len(std::max(0.0, d.left99));
}
