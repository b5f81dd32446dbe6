// End to end through 'vornbase-cli mill' on every sample: the G-code is the same for any job
// count, and no cutting move of the spiral brings the ball deeper into the part than 0.01 mm
// along the surface normal. The depth is measured here from the written G-code against the
// model's faces (within each block layer), by a search along every move, independent of the
// compensation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/RadJobs.h"
#include "core/RecorderFrontEnd.h"
#include "model/PrebenchModel.h"
#include "tests/support/RefDistance.h"
#include "tests/support/TestSupport.h"

namespace {

using testref::Tri;

// Written coordinates carry two decimals: a point may stand up to half a unit off in each
// axis, which moves the ball by up to 0.005 * sqrt(3) towards the part.
constexpr double kDepthBound = 0.01;
constexpr double kWritten = 0.005 * 1.7320508075688772;

std::string Q(const std::string& s) { return "'" + s + "'"; }

struct Move {
  CVec3 from, to;
};

struct Layer {
  double thickness = 0;
  std::vector<Move> cuts;  // cutting moves of the spiral that go somewhere in XY
};

Layer ParseLayer(const std::string& path) {
  Layer layer;
  const std::string text = testsupport::ReadText(path);
  double x = NAN, y = NAN, z = NAN;
  bool rapid = true, inText = false, spiral = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(start, end - start);
    start = end + 2;
    if (l == "(HEADER)" || l == "(TAIL)") inText = true;
    if (l == "(END HEADER)" || l == "(END TAIL)") {
      inText = false;
      continue;
    }
    if (inText || l.empty()) continue;
    if (l.rfind("(BLOCK THICKNESS", 0) == 0) {
      layer.thickness = std::atof(l.substr(l.find_first_of("0123456789")).c_str());
      continue;
    }
    if (l[0] == '(') {
      spiral = l == "(SPIRAL MILLING)";
      continue;
    }
    if (l[0] != 'G' && l[0] != 'X' && l[0] != 'Y' && l[0] != 'Z' && l[0] != 'F') continue;
    if (l.rfind("G2", 0) == 0 || l.rfind("G3", 0) == 0) continue;
    const CVec3 from(x, y, z);
    for (size_t i = 0; i < l.size();) {
      const char c = l[i++];
      size_t e = i;
      while (e < l.size() &&
             (std::isdigit(static_cast<unsigned char>(l[e])) || l[e] == '.' || l[e] == '-'))
        ++e;
      const double v = std::atof(l.substr(i, e - i).c_str());
      i = e;
      if (c == 'G') rapid = v == 0;
      if (c == 'X') x = v;
      if (c == 'Y') y = v;
      if (c == 'Z') z = v;
    }
    if (!rapid && spiral && !std::isnan(from.x) && std::hypot(x - from.x, y - from.y) > 0.0)
      layer.cuts.push_back({from, CVec3(x, y, z)});
  }
  return layer;
}

// ---- The part within a block layer and the distance of a point to it ---------------------

// The parts of a triangle between two heights (material above or below belongs to other
// blocks), as triangles.
void ClipToSlab(const Tri& t, double lo, double hi, std::vector<Tri>& out) {
  std::vector<CVec3> poly(t.begin(), t.end());
  auto clip = [&](double level, bool keepBelow) {
    std::vector<CVec3> res;
    for (size_t i = 0; i < poly.size(); ++i) {
      const CVec3& a = poly[i];
      const CVec3& b = poly[(i + 1) % poly.size()];
      const bool ina = keepBelow ? a.z <= level : a.z >= level;
      const bool inb = keepBelow ? b.z <= level : b.z >= level;
      if (ina) res.push_back(a);
      if (ina != inb) res.push_back(a + (b - a) * ((level - a.z) / (b.z - a.z)));
    }
    poly.swap(res);
  };
  clip(hi, true);
  if (poly.size() >= 3) clip(lo, false);
  for (size_t i = 1; i + 1 < poly.size(); ++i) out.push_back({poly[0], poly[i], poly[i + 1]});
}

using testref::PointTriangle;

// Triangles bucketed in XY.
class Buckets {
 public:
  Buckets(std::vector<Tri> tris, double cell) : tris_(std::move(tris)), cell_(cell) {
    if (tris_.empty()) return;
    lo_ = CVec3(1e300, 1e300, 0);
    CVec3 hi(-1e300, -1e300, 0);
    for (const Tri& t : tris_)
      for (const CVec3& v : t) {
        lo_.x = std::min(lo_.x, v.x), lo_.y = std::min(lo_.y, v.y);
        hi.x = std::max(hi.x, v.x), hi.y = std::max(hi.y, v.y);
      }
    nx_ = static_cast<int>((hi.x - lo_.x) / cell_) + 1;
    ny_ = static_cast<int>((hi.y - lo_.y) / cell_) + 1;
    cells_.resize(static_cast<size_t>(nx_) * ny_);
    for (size_t k = 0; k < tris_.size(); ++k) {
      const Tri& t = tris_[k];
      const int i0 = I(std::min({t[0].x, t[1].x, t[2].x}), lo_.x, nx_);
      const int i1 = I(std::max({t[0].x, t[1].x, t[2].x}), lo_.x, nx_);
      const int j0 = I(std::min({t[0].y, t[1].y, t[2].y}), lo_.y, ny_);
      const int j1 = I(std::max({t[0].y, t[1].y, t[2].y}), lo_.y, ny_);
      for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) cells_[static_cast<size_t>(i) * ny_ + j].push_back(k);
    }
  }
  // Indices of the triangles near the box [x0, x1] x [y0, y1] (with repeats).
  void Near(double x0, double x1, double y0, double y1, std::vector<size_t>& out) const {
    out.clear();
    if (cells_.empty()) return;
    for (int i = I(x0, lo_.x, nx_); i <= I(x1, lo_.x, nx_); ++i)
      for (int j = I(y0, lo_.y, ny_); j <= I(y1, lo_.y, ny_); ++j)
        for (size_t k : cells_[static_cast<size_t>(i) * ny_ + j]) out.push_back(k);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  const Tri& operator[](size_t k) const { return tris_[k]; }

 private:
  int I(double v, double o, int n) const {
    return std::clamp(static_cast<int>(std::floor((v - o) / cell_)), 0, n - 1);
  }
  std::vector<Tri> tris_;
  double cell_;
  CVec3 lo_;
  int nx_ = 0, ny_ = 0;
  std::vector<std::vector<size_t>> cells_;
};

// Deepest cut of a ball of radius r along the moves (tip positions), in mm along the normal:
// r less the smallest distance of its centre to the triangles. The distance to one triangle
// is convex along a straight move, so a ternary search per triangle finds its smallest value.
double DeepestCut(const std::vector<Move>& moves, const Buckets& tris, double r, double zShift) {
  double deepest = -1e300;
  std::vector<size_t> near;
  for (const Move& m : moves) {
    const CVec3 a = m.from + CVec3(0, 0, r + zShift), b = m.to + CVec3(0, 0, r + zShift);
    tris.Near(std::min(a.x, b.x) - r, std::max(a.x, b.x) + r, std::min(a.y, b.y) - r,
              std::max(a.y, b.y) + r, near);
    for (size_t k : near) {
      const Tri& t = tris[k];
      auto d = [&](double u) { return PointTriangle(a + (b - a) * u, t); };
      // Too far from the whole move to matter.
      const double da = d(0.0), db = d(1.0);
      if (std::min(da, db) - (b - a).Length() > r) continue;
      // Convex and changing by at most the move's length: never below this.
      const double L = (b - a).Length();
      if (r - 0.5 * (da + db - L) <= deepest) continue;
      const double g = 0.5 * (std::sqrt(5.0) - 1.0);
      double lo = 0.0, hi = 1.0, x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
      double f1 = d(x1), f2 = d(x2);
      for (int it = 0; it < 45; ++it) {
        if (f1 < f2) {
          hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = d(x1);
        } else {
          lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = d(x2);
        }
      }
      deepest = std::max(deepest, r - std::min({da, db, f1, f2}));
    }
  }
  return deepest;
}

struct Case {
  const char* name;
  double layers;  // 0: the sample as it is; else blocks of a thickness that gives this many
};

class GougeDepth : public ::testing::TestWithParam<Case> {
 protected:
  // Mills the sample with the given extra arguments; returns the written files' names.
  std::vector<std::string> Mill(const std::string& project, const std::string& out,
                                const std::string& extra) {
    std::string files, err;
    EXPECT_EQ(testsupport::RunCli("--appdir " + Q(tmp_.File("app")) + " mill " + Q(project) +
                                      " -o " + Q(tmp_.File(out)) + " --metric --force " + extra,
                                  &files, &err),
              0)
        << err;
    std::vector<std::string> names;
    for (size_t p = 0; p < files.size();) {
      const size_t e = files.find('\n', p);
      // Each line: the file name, a tab and its machining-time estimate.
      const std::string line = files.substr(p, e - p);
      names.push_back(line.substr(0, line.find('\t')));
      p = e + 1;
    }
    return names;
  }
  testsupport::TempDir tmp_;
};

TEST_P(GougeDepth, SameGCodeForEveryJobCountAndNoMoveCutsIn) {
  const std::string name = GetParam().name;
  const std::string sample = testsupport::SourcePath("samples/" + name + ".PRE");
  ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
  const std::string project = tmp_.File(name + ".PRE");
  std::filesystem::copy_file(sample, project);
  if (GetParam().layers > 0) {
    RecorderFrontEnd rec;
    cnc.Default();
    CPrebenchModel probe;
    ASSERT_FALSE(b_OpenBase(probe.base, project));
    ASSERT_EQ(probe.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
    const double t = probe.base.max.z / GetParam().layers;
    ASSERT_EQ(testsupport::RunCli("--appdir " + Q(tmp_.File("app")) + " set " + Q(project) +
                                  " blockThickness=" + std::to_string(t)),
              0);
  }
  std::filesystem::create_directories(tmp_.File("j1"));
  const std::vector<std::string> files = Mill(project, "j1/" + name + ".NC", "--jobs 1");
  ASSERT_FALSE(files.empty());
  std::vector<std::string> texts;
  for (const std::string& f : files) texts.push_back(testsupport::ReadText(f));
  for (const char* jobs : {"--jobs 2", "--jobs 4", ""}) {
    const std::string dir = std::string("j") + (jobs[0] ? jobs + 7 : "default");
    std::filesystem::create_directories(tmp_.File(dir));
    const std::vector<std::string> other = Mill(project, dir + "/" + name + ".NC", jobs);
    ASSERT_EQ(other.size(), files.size()) << jobs;
    for (size_t i = 0; i < other.size(); ++i)
      EXPECT_TRUE(testsupport::ReadText(other[i]) == texts[i])
          << name << " " << jobs << " file " << i;
  }

  // The model as the command builds it, with the default tool.
  RecorderFrontEnd rec;
  cnc.Default();
  CPrebenchModel model;
  ASSERT_FALSE(b_OpenBase(model.base, project));
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  std::unique_ptr<CTriangleMesh> mesh(bf_ConcatenateMeshes(model.base));
  mesh->ApplyTransformation();
  std::vector<Tri> part;
  for (const CFace3& fc : mesh->faces)
    part.push_back(
        {mesh->vertices[fc.v[0]].pos, mesh->vertices[fc.v[1]].pos, mesh->vertices[fc.v[2]].pos});
  const double r = cnc.toolRadius + cnc.materialLeft;

  double bottom = 0.0, deepest = -1e300;
  size_t moves = 0;
  for (const std::string& f : files) {
    const Layer layer = ParseLayer(f);
    // One file: the whole part; layers: the part between the layer's floor and top.
    const bool layered = files.size() > 1;
    const double top = layered ? bottom + layer.thickness : 1e300;
    std::vector<Tri> clipped;
    for (const Tri& t : part) ClipToSlab(t, layered ? bottom : -1e300, top, clipped);
    const Buckets buckets(std::move(clipped), 10.0);
    deepest = std::max(deepest, DeepestCut(layer.cuts, buckets, r, layered ? bottom : 0.0));
    moves += layer.cuts.size();
    bottom += layer.thickness;
  }
  std::printf("%s: %zu cutting moves, deepest cut %.4f mm\n", name.c_str(), moves, deepest);
  EXPECT_GT(moves, 1000u);
  EXPECT_LE(deepest, kDepthBound + kWritten) << name;
}

// The samples as shipped, and one cut into thin layers (many links between pieces).
INSTANTIATE_TEST_SUITE_P(Samples, GougeDepth,
                         ::testing::Values(Case{"junction8", 0}, Case{"junction2", 0},
                                           Case{"deadend", 0}, Case{"rooftop", 0},
                                           Case{"channel", 0}, Case{"junction2", 2.5}));

}  // namespace
