#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "core/RecorderFrontEnd.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadText;
using testsupport::RunCli;

// How far (mm) a straight cutting move may pass below the compensated tip height at its
// quarter and mid points, as measured on the samples (points written to 0.01 mm):
// - moves up to 45 degrees steep: 0.05 to 0.14 (chords between the 1 mm samples over the
//   rounded offset of convex edges, and the curvature reduction's 0.1 rad per kept point);
// - steeper moves over channel walls and lips: up to 1.04 (the samples are spaced in XY, so a
//   1 mm step up a wall is a chord of up to 9 mm round the cutter's 12.7 mm radius);
// - in layers, moves from or to the layer's floor or top, among them the straight links that
//   join pieces whose ends lie less than two step-overs apart: up to 1.03.
constexpr double kGentleBound = 0.15;
constexpr double kSteepBound = 1.1;

struct Move {
  bool rapid;
  double x, y, z;
  double fromX, fromY, fromZ;
  std::string section;
};

struct GFile {
  std::vector<std::string> lines;
  std::vector<Move> moves;
  double thickness = 0;
};

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find("\r\n", start);
    if (lf == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at the end of the file";
      break;
    }
    out.push_back(text.substr(start, lf - start));
    start = lf + 2;
  }
  return out;
}

GFile Parse(const std::string& path) {
  GFile g;
  g.lines = SplitCrLf(ReadText(path));
  const double unknown = std::nan("");
  double x = unknown, y = unknown, z = unknown;
  bool rapid = true, inText = false;
  std::string section;
  for (const std::string& l : g.lines) {
    if (l == "(HEADER)" || l == "(TAIL)") inText = true;
    if (l == "(END HEADER)" || l == "(END TAIL)") {
      inText = false;
      continue;
    }
    if (inText) continue;
    if (l.rfind("(BLOCK THICKNESS", 0) == 0) {
      g.thickness = std::atof(l.substr(l.find_first_of("0123456789")).c_str());
      continue;
    }
    if (!l.empty() && l[0] == '(') {
      section = l;
      continue;
    }
    if (l.empty() || l[0] == 'S' || l.rfind("G2", 0) == 0) continue;
    Move m{rapid, x, y, z, x, y, z, section};
    size_t i = 0;
    bool moved = false;
    while (i < l.size()) {
      const char c = l[i++];
      // The number runs to the next letter (strtod would read "0X12" as hexadecimal).
      size_t end = i;
      while (end < l.size() &&
             (std::isdigit(static_cast<unsigned char>(l[end])) || l[end] == '.' || l[end] == '-'))
        ++end;
      EXPECT_GT(end, i) << l;
      const double v = std::atof(l.substr(i, end - i).c_str());
      i = end;
      switch (c) {
        case 'G': m.rapid = v == 0; break;
        case 'X':
          m.x = v;
          moved = true;
          break;
        case 'Y':
          m.y = v;
          moved = true;
          break;
        case 'Z':
          m.z = v;
          moved = true;
          break;
        case 'F': EXPECT_FALSE(m.rapid) << "feed on a rapid line: " << l; break;
        default: ADD_FAILURE() << "unexpected word in " << l;
      }
    }
    EXPECT_TRUE(moved) << l;
    rapid = m.rapid;
    x = m.x;
    y = m.y;
    z = m.z;
    g.moves.push_back(m);
  }
  return g;
}

class MillCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp_.File("out"));
    Metric = true;
  }
  std::string Cli(const std::string& args) { return "--appdir '" + tmp_.File("app") + "' " + args; }
  std::string Q(const std::string& name) { return "'" + tmp_.File(name) + "'"; }
  // The shipped sample when present, else the same project made here.
  std::string Project(const std::string& name, const std::string& sets) {
    const std::string shipped = testsupport::SourcePath("samples/" + name + ".PRE");
    std::string file = tmp_.File(name + ".PRE");
    if (std::filesystem::exists(shipped)) {
      std::filesystem::copy_file(shipped, file);
    } else {
      EXPECT_EQ(RunCli(Cli("new " + Q(name + ".PRE"))), 0);
      if (!sets.empty()) {
        EXPECT_EQ(RunCli(Cli("set " + Q(name + ".PRE") + " " + sets)), 0);
      }
    }
    return file;
  }
  testsupport::TempDir tmp_;
};

const char* kJunction8 =
    "'channel[0].enabled=1' 'channel[1].enabled=1' 'channel[2].enabled=1' "
    "'channel[3].enabled=1' 'channel[4].enabled=1' 'channel[5].enabled=1' "
    "'channel[6].enabled=1' 'channel[7].enabled=1'";

std::vector<std::string> HeaderLines(const char* text) {
  std::vector<std::string> out;
  std::string s(text);
  for (size_t p = 0; p < s.size();) {
    size_t e = s.find("\r\n", p);
    out.push_back(s.substr(p, e - p));
    p = e + 2;
  }
  return out;
}

// Frame of every file: title, spindle, unit line, header ... tail.
void CheckFrame(const GFile& g, const std::string& title) {
  ASSERT_GE(g.lines.size(), 12u);
  EXPECT_EQ(g.lines[0], title);
  EXPECT_EQ(g.lines[1], "S6000");
  EXPECT_EQ(g.lines[2], "G21 (METRIC)");
  EXPECT_EQ(g.lines[3], "(HEADER)");
  const auto header = HeaderLines(MAC_DEFAULT_HEADER);
  const auto tail = HeaderLines(MAC_DEFAULT_TAIL);
  for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(g.lines[4 + i], header[i]);
  EXPECT_EQ(g.lines[4 + header.size()], "(END HEADER)");
  const size_t t = g.lines.size() - tail.size() - 2;
  EXPECT_EQ(g.lines[t], "(TAIL)");
  for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(g.lines[t + 1 + i], tail[i]);
  EXPECT_EQ(g.lines.back(), "(END TAIL)");
}

// The model of a project as the command builds it (default tool).
struct Model {
  explicit Model(const std::string& project) {
    cnc.Default();
    EXPECT_FALSE(b_OpenBase(m.base, project));
    EXPECT_EQ(m.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  }
  CPrebenchModel m;
};

// Every cutting move of the spiral against the compensation itself: how far the tip at the
// move's quarter and mid points lies below the compensated height there. Layer files are
// checked with their Z shifted back by the layers below, and against the layer's top (the
// material above belongs to the next block).
struct GOUGE {
  double gentle = -1e9;  // moves no steeper than 45 degrees
  double steep = -1e9;   // steeper moves (channel walls and lips)
  double link = -1e9;    // layers: moves from or to the layer's floor or top, among them
                         // the links that join the pieces of a layer
};

GOUGE CheckSpiralAgainstCompensation(BASE& b, const std::vector<GFile>& files) {
  RecorderFrontEnd fe;
  CTriangleMesh* mesh = bf_ConcatenateMeshes(b);
  EXPECT_FALSE(Rad_Init(mesh, 0.0, "check"));
  GOUGE g;
  double bottom = 0.0;
  size_t checked = 0;
  const bool layered = files.size() > 1;
  for (const GFile& f : files) {
    const double top = layered ? bottom + f.thickness : 1e9;
    for (const Move& mv : f.moves) {
      if (mv.rapid || mv.section != "(SPIRAL MILLING)" || std::isnan(mv.fromX)) continue;
      const double run = std::hypot(mv.x - mv.fromX, mv.y - mv.fromY);
      if (run == 0.0) continue;  // plunge
      auto atLevel = [&](double z) {
        return std::fabs(z) < 0.006 || std::fabs(z - f.thickness) < 0.006;
      };
      double& worst = layered && (atLevel(mv.z) || atLevel(mv.fromZ)) ? g.link
                      : std::fabs(mv.z - mv.fromZ) <= run             ? g.gentle
                                                                      : g.steep;
      for (double t : {0.25, 0.5, 0.75}) {
        DCRV3 p{mv.fromX + (mv.x - mv.fromX) * t, mv.fromY + (mv.y - mv.fromY) * t, 0, 0};
        const double z = mv.fromZ + (mv.z - mv.fromZ) * t + (layered ? bottom : 0.0);
        const double need = std::min(TComp_srfComp(p) + cnc.materialLeft, top);
        worst = std::max(worst, need - z);
        ++checked;
      }
    }
    bottom += f.thickness;
  }
  Rad_Term();
  delete mesh;
  EXPECT_GT(checked, 1000u);
  auto text = [](double v) { return v < -1e8 ? std::string("none") : std::to_string(v); };
  std::printf("below the compensation (mm): gentle %s  steep %s  layer floor/top %s\n",
              text(g.gentle).c_str(), text(g.steep).c_str(), text(g.link).c_str());
  return g;
}

void CheckGouge(const GOUGE& g) {
  EXPECT_LE(g.gentle, kGentleBound);
  EXPECT_LE(g.steep, kSteepBound);
  EXPECT_LE(g.link, kSteepBound);
}

void CheckReach(const BASE& b, const GFile& g) {
  // The perimeter's points stand up to its chord tolerance (0.1 mm) outside the circle where
  // the ball touches the wall, so that its chords do not cut into it; coordinates are written
  // to 0.01 mm.
  const double reach = b.radius + cnc.toolRadius + 0.1 + 0.008;
  for (const Move& mv : g.moves) {
    if (std::isnan(mv.x) || std::isnan(mv.y)) continue;
    EXPECT_LE(std::hypot(mv.x, mv.y), reach) << mv.section << " " << mv.x << " " << mv.y;
  }
}

// The file names of the command's stdout, one a line, each followed by a tab and its
// machining-time estimate.
std::vector<std::string> WrittenFiles(const std::string& out) {
  std::vector<std::string> files;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    EXPECT_NE(line.find("\testimated machining time "), std::string::npos) << line;
    files.push_back(line.substr(0, tab));
  }
  return files;
}

}  // namespace

// The 8-inlet sample stands 279.4 mm high, more than the tool's 254 mm cutting length: a
// thin lowest block and one full block.
TEST_F(MillCommand, Junction8SampleGivesTwoBlocksThatFollowTheSurface) {
  const std::string project = Project("junction8", kJunction8);
  std::string out, err;
  ASSERT_EQ(
      RunCli(Cli("mill '" + project + "' -o " + Q("out/junction8.NC") + " --metric"), &out, &err),
      0)
      << err;
  EXPECT_EQ(WrittenFiles(out), (std::vector<std::string>{tmp_.File("out/junction8 [1].NC"),
                                                         tmp_.File("out/junction8 [2].NC")}));
  EXPECT_NE(err.find("Calculating tool path"), std::string::npos) << err;
  Model model(project);
  const double zMax = model.m.base.max.z, T = model.m.base.blockThickness;
  ASSERT_GT(zMax, T);
  ASSERT_LE(zMax, 2 * T);
  std::vector<GFile> files;
  for (int i = 1; i <= 2; ++i) {
    files.push_back(Parse(tmp_.File("out/junction8 [" + std::to_string(i) + "].NC")));
    CheckFrame(files.back(), "(BLOCK THICKNESS " + Units_curr(i == 1 ? zMax - T : T) + " mm)");
    CheckReach(model.m.base, files.back());
  }
  CheckGouge(CheckSpiralAgainstCompensation(model.m.base, files));
  // Nothing else was left in the output folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp_.File("out")), {}), 2);
}

TEST_F(MillCommand, SingleBlockFollowsTheSurface) {
  const std::string project = Project("junction8", kJunction8);
  const std::string low = tmp_.File("low.PRE");
  std::filesystem::copy_file(project, low);
  // An 8" outlet keeps the part within one block.
  ASSERT_EQ(RunCli(Cli("set '" + low + "' outletDiameter=203.2")), 0);
  std::string out, err;
  ASSERT_EQ(RunCli(Cli("mill '" + low + "' -o " + Q("out/low.NC") + " --metric"), &out, &err), 0)
      << err;
  EXPECT_EQ(WrittenFiles(out), std::vector<std::string>{tmp_.File("out/low.NC")});
  Model model(low);
  ASSERT_LE(model.m.base.max.z, model.m.base.blockThickness);
  const GFile g = Parse(tmp_.File("out/low.NC"));
  CheckFrame(g, "(BLOCK THICKNESS: 254 mm)");
  CheckReach(model.m.base, g);
  std::vector<std::string> sections;
  for (const auto& l : g.lines) {
    if (l.find("MILLING)") != std::string::npos) sections.push_back(l);
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"(PERIMETER MILLING)", "(SPIRAL MILLING)",
                                                "(PERIMETER MILLING)"}));
  CheckGouge(CheckSpiralAgainstCompensation(model.m.base, {g}));
}

TEST_F(MillCommand, LayeredPartGivesNumberedFilesInsideTheirBlocks) {
  const std::string project = Project("junction2", "'channel[0].enabled=1' 'channel[6].enabled=1'");
  const std::string layered = tmp_.File("layered.PRE");
  std::filesystem::copy_file(project, layered);
  Model probe(project);
  const double t = probe.m.base.max.z / 2.5;
  ASSERT_EQ(RunCli(Cli("set '" + layered + "' blockThickness=" + std::to_string(t))), 0);
  std::string out, err;
  ASSERT_EQ(RunCli(Cli("mill '" + layered + "' -o " + Q("out/base.NC") + " --metric"), &out, &err),
            0)
      << err;
  Model model(layered);
  const double T = model.m.base.blockThickness;
  std::vector<GFile> files;
  for (int i = 1; i <= 3; ++i) {
    const std::string f = tmp_.File("out/base [" + std::to_string(i) + "].NC");
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    files.push_back(Parse(f));
    const double thickness = i == 1 ? model.m.base.max.z - 2 * T : T;
    CheckFrame(files.back(), "(BLOCK THICKNESS " + Units_curr(thickness) + " mm)");
    CheckReach(model.m.base, files.back());
    for (const Move& mv : files.back().moves) {
      if (mv.rapid || mv.section != "(SPIRAL MILLING)") continue;
      EXPECT_GE(mv.z, -0.005);
      EXPECT_LE(mv.z, thickness + 0.006);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("out/base [4].NC")));
  CheckGouge(CheckSpiralAgainstCompensation(model.m.base, files));
}

// Roof top (the layer tops are cropped) and dead end: framed files whose moves stay inside
// the block's reach and whose spiral stays inside its layer.
TEST_F(MillCommand, RoofTopAndDeadEndLayersStayInsideTheirBlocks) {
  struct Case {
    const char* name;
    const char* sets;
  } cases[] = {{"rooftop", "baseShape=BS_RoofTop 'channel[3].enabled=1'"},
               {"deadend", "type=BT_DeadEnd"}};
  for (const auto& c : cases) {
    const std::string project = Project(c.name, c.sets);
    std::string err;
    ASSERT_EQ(RunCli(Cli("mill '" + project + "' -o " + Q(std::string("out/") + c.name + ".NC") +
                         " --metric"),
                     nullptr, &err),
              0)
        << err;
    Model model(project);
    const double zMax = model.m.base.max.z, T = model.m.base.blockThickness;
    const int layers = static_cast<int>(std::ceil(zMax / T));
    ASSERT_GE(layers, 2) << c.name;
    for (int i = 1; i <= layers; ++i) {
      const GFile g =
          Parse(tmp_.File(std::string("out/") + c.name + " [" + std::to_string(i) + "].NC"));
      const double thickness = i == 1 ? zMax - (layers - 1) * T : T;
      CheckFrame(g, "(BLOCK THICKNESS " + Units_curr(thickness) + " mm)");
      CheckReach(model.m.base, g);
      size_t cuts = 0;
      for (const Move& mv : g.moves) {
        if (mv.rapid || mv.section != "(SPIRAL MILLING)") continue;
        EXPECT_GE(mv.z, -0.005) << c.name << " " << i;
        EXPECT_LE(mv.z, thickness + 0.006) << c.name << " " << i;
        ++cuts;
      }
      EXPECT_GT(cuts, 0u) << c.name << " " << i;
    }
  }
}

TEST_F(MillCommand, RefusesToReplaceFilesWithoutForce) {
  const std::string project = Project("deadend", "type=BT_DeadEnd");
  // The dead end stands higher than one block: two layer files.
  testsupport::WriteText(tmp_.File("out/d [2].NC"), "keep");
  std::string err;
  EXPECT_EQ(RunCli(Cli("mill '" + project + "' -o " + Q("out/d.NC")), nullptr, &err), 2);
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(ReadText(tmp_.File("out/d [2].NC")), "keep");
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("out/d [1].NC")));
  EXPECT_EQ(RunCli(Cli("mill '" + project + "' -o " + Q("out/d.NC") + " --force --imperial")), 0);
  const GFile g = Parse(tmp_.File("out/d [2].NC"));
  ASSERT_GE(g.lines.size(), 3u);
  EXPECT_EQ(g.lines[0], "(BLOCK THICKNESS 10\")");
  EXPECT_EQ(g.lines[2], "G20 (IMPERIAL)");
}

TEST_F(MillCommand, BadInputIsRefusedWithAMessage) {
  struct Case {
    std::string args;
    int code;
    const char* text;
  } cases[] = {
      {"mill", 2, "no project file"},
      {"mill " + Q("none.PRE") + " -o " + Q("out/x.NC"), 2, "cannot open project file"},
      {"mill " + Q("none.PRE"), 2, "no output file"},
      {"mill " + Q("none.PRE") + " -o " + Q("nofolder/x.NC"), 2, "does not exist"},
      {"mill " + Q("none.PRE") + " -o " + Q("out/x.NC") + " --jobs 0", 2, "--jobs"},
      {"mill " + Q("none.PRE") + " -o " + Q("out/x.NC") + " --bogus", 2, "unknown option"},
      {"mill " + Q("none.PRE") + " -o " + Q("out/x.NC") + " --tool " + Q("none.CNC"), 2,
       "cannot load tool file"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(RunCli(Cli(c.args), nullptr, &err), c.code) << c.args;
    EXPECT_NE(err.find(c.text), std::string::npos) << c.args << ": " << err;
  }
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("out/x.NC")));
  std::string out;
  EXPECT_EQ(RunCli("mill --help", &out), 0);
  EXPECT_NE(out.find("Usage: vornbase-cli mill FILE.PRE -o OUT.NC"), std::string::npos);
}
