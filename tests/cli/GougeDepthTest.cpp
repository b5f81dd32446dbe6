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
#include "tests/support/RefGouge.h"
#include "tests/support/RefMilling.h"
#include "tests/support/TestSupport.h"

namespace {

using testref::Tri;

// Measured on the written, rounded coordinates: the milling keeps room for the rounding.
constexpr double kDepthBound = 0.01;

std::string Q(const std::string& s) { return "'" + s + "'"; }

using testref::Move;

struct Layer {
  double thickness = 0;
  std::vector<Move> cuts;  // cutting moves of the spiral that go somewhere in XY
};

Layer ParseLayer(const std::string& path) {
  Layer layer;
  const testref::Program prog = testref::ReadProgram(testsupport::ReadText(path));
  layer.thickness = prog.blockThickness;
  for (const testref::Motion& m : prog.motions) {
    if (m.rapid || m.perimeter || std::isnan(m.from.x) || std::isnan(m.from.y) ||
        std::isnan(m.from.z))
      continue;
    if (std::hypot(m.to.x - m.from.x, m.to.y - m.from.y) > 0.0)
      layer.cuts.push_back({m.from, m.to});
  }
  return layer;
}

using testref::Buckets;
using testref::ClipToSlab;
using testref::DeepestCut;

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
  EXPECT_LE(deepest, kDepthBound) << name;
}

// The samples as shipped, and one cut into thin layers (many links between pieces).
INSTANTIATE_TEST_SUITE_P(Samples, GougeDepth,
                         ::testing::Values(Case{"junction8", 0}, Case{"junction2", 0},
                                           Case{"deadend", 0}, Case{"rooftop", 0},
                                           Case{"channel", 0}, Case{"junction2", 2.5}));

}  // namespace
