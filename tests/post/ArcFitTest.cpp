// Arc fitting, checked against the reference in tests/support/RefArc.h: every arc must stay
// within the tolerance of the lines it replaces, as the controller runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/Base.h"
#include "post/ArcFit.h"
#include "post/Mac.h"
#include "post/PostProcessor.h"
#include "tests/support/RefArc.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 0.0005;  // reference sampling, mm

double Round(double v, double q) { return std::round(v / q) * q; }

// n + 1 points along x(t), rounded as the writer writes them (q mm).
std::vector<CVec3> Points(int n, double q, const std::function<CVec3(double)>& f) {
  std::vector<CVec3> p;
  for (int k = 0; k <= n; ++k) {
    const CVec3 v = f(static_cast<double>(k) / n);
    p.emplace_back(Round(v.x, q), Round(v.y, q), Round(v.z, q));
  }
  return p;
}

struct Summary {
  size_t arcs = 0;
  double worst = 0.0;
  double maxSweep = 0.0;
};

// Fits, checks that the pieces cover the run in order, and measures every arc with the
// reference.
Summary FitAndMeasure(const std::vector<CVec3>& p, const ARC_RULES& rules) {
  Summary s;
  size_t at = 0;
  for (const ARC_PIECE& piece : arc_Fit(p, rules)) {
    EXPECT_GT(piece.end, at);
    if (piece.arc) {
      EXPECT_GE(piece.end, at + 2) << "an arc replaces at least two lines";
      std::vector<refarc::P3> poly;
      for (size_t k = at; k <= piece.end; ++k) poly.push_back({p[k].x, p[k].y, p[k].z});
      const refarc::P3 a = poly.front(), b = poly.back();
      const double cx = a.x + piece.i, cy = a.y + piece.j;
      const double r = std::hypot(a.x - cx, a.y - cy);
      EXPECT_GE(r, rules.minRadius);
      EXPECT_LE(r, rules.maxRadius);
      // The written centre: whole steps of the last decimal.
      const double step = rules.unit * std::pow(10.0, -rules.centreDecimals);
      EXPECT_NEAR(piece.i / step, std::round(piece.i / step), 1e-6);
      double sweep = std::atan2(b.y - cy, b.x - cx) - std::atan2(a.y - cy, a.x - cx);
      if (piece.ccw && sweep <= 0.0) sweep += 2.0 * kPi;
      if (!piece.ccw && sweep >= 0.0) sweep -= 2.0 * kPi;
      s.maxSweep = std::max(s.maxSweep, std::fabs(sweep));
      s.worst = std::max(s.worst, refarc::ArcToLines(a, b, cx, cy, piece.ccw, poly, kStep));
      ++s.arcs;
    } else {
      EXPECT_EQ(piece.end, at + 1);
    }
    at = piece.end;
  }
  EXPECT_EQ(at, p.size() - 1);
  return s;
}

TEST(ArcFit, ArcsStayWithinTheToleranceOfTheLines) {
  struct Case {
    const char* what;
    int n;
    std::function<CVec3(double)> f;
    size_t minArcs, maxArcs;
  } cases[] = {
      {"quarter circle, counter-clockwise", 90,
       [](double t) { return CVec3(50 * std::cos(t * kPi / 2), 50 * std::sin(t * kPi / 2), 10); },
       1, 3},
      {"helix, clockwise, falling 5 mm", 150,
       [](double t) { return CVec3(30 * std::cos(-t * 2.6), 30 * std::sin(-t * 2.6), 20 - 5 * t); },
       1, 4},
      {"full circle: no arc of a half turn or more", 400,
       [](double t) { return CVec3(20 * std::cos(t * 2 * kPi), 20 * std::sin(t * 2 * kPi), 0); }, 3,
       8},
      {"straight line", 50, [](double t) { return CVec3(100 * t, 30 * t, 5); }, 0, 0},
      {"zigzag", 60,
       [](double t) {
         const int k = static_cast<int>(std::lround(t * 60));
         return CVec3(t * 60, (k % 2) * 0.5, 0);
       },
       0, 0},
      {"circle too small for controllers", 40,
       [](double t) { return CVec3(0.3 * std::cos(t * 3), 0.3 * std::sin(t * 3), 0); }, 0, 0},
      {"circle with Z waving 0.2 mm", 200,
       [](double t) {
         return CVec3(80 * std::cos(t * 2), 80 * std::sin(t * 2), 0.2 * std::sin(t * 40));
       },
       0, 200},
      {"S curve", 200,
       [](double t) {
         const double a = t < 0.5 ? t * 2 * kPi / 2 : kPi / 2 - (t - 0.5) * 2 * kPi / 2;
         return t < 0.5 ? CVec3(40 * std::cos(a) - 40, 40 * std::sin(a), 0)
                        : CVec3(40 - 40 * std::cos(a), 80 - 40 * std::sin(a), 0);
       },
       2, 6},
  };
  for (const bool metric : {true, false}) {
    ARC_RULES rules;
    rules.unit = metric ? 1.0 : 25.4;
    rules.centreDecimals = metric ? 4 : 5;
    const double q = metric ? 0.01 : 0.0001 * 25.4;
    for (const double tol : {0.005, 0.01}) {
      rules.tolerance = tol;
      for (const Case& c : cases) {
        // Exact points show how well the fit finds the arc; points rounded as written add
        // up to half a step of noise, which splits arcs (never stretches the tolerance).
        for (const bool rounded : {false, true}) {
          const Summary s = FitAndMeasure(Points(c.n, rounded ? q : 1e-9, c.f), rules);
          const std::string what = std::string(c.what) + (metric ? " (mm" : " (inch") +
                                   (rounded ? ", rounded" : ", exact") + ", tolerance " +
                                   std::to_string(tol) + ")";
          EXPECT_LE(s.worst, tol) << what;
          EXPECT_LT(s.maxSweep, kPi) << what;
          if (!rounded) {
            EXPECT_GE(s.arcs, c.minArcs) << what;
            EXPECT_LE(s.arcs, c.maxArcs) << what;
          }
        }
      }
    }
  }
}

// Points off an arc by more than the tolerance, or in the wrong order, make no arc.
TEST(ArcFit, DeviationRefusesWhatIsNoArc) {
  const std::vector<CVec3> arc = {{10, 0, 0}, {7.0711, 7.0711, 0}, {0, 10, 0}};
  // Its lines are chords of 45 degrees: they stand 10 (1 - cos 22.5°) off the arc.
  EXPECT_NEAR(arc_Deviation(arc, 0, 2, -10, 0, true), 10.0 * (1.0 - std::cos(kPi / 8)), 1e-4);
  // The other way round the centre is no arc through these points.
  EXPECT_TRUE(std::isinf(arc_Deviation(arc, 0, 2, -10, 0, false)));
  // A point that goes back along the arc.
  const std::vector<CVec3> back = {{10, 0, 0}, {0, 10, 0}, {7.0711, 7.0711, 0}};
  EXPECT_TRUE(std::isinf(arc_Deviation(back, 0, 2, -10, 0, true)));
  // A plunge inside the run.
  const std::vector<CVec3> plunge = {{10, 0, 0}, {7.0711, 7.0711, 0}, {7.0711, 7.0711, -1}};
  EXPECT_TRUE(std::isinf(arc_Deviation(plunge, 0, 2, -10, 0, true)));
  // The chord of a 90 degree arc of radius 10 stands 10 (1 - cos 45°) off it.
  const std::vector<CVec3> chord = {{10, 0, 0}, {5, 5, 0}, {0, 10, 0}};
  EXPECT_NEAR(arc_Deviation(chord, 0, 2, -10, 0, true), 10.0 * (1.0 - std::cos(kPi / 4)), 1e-9);
}

// The motion lines of a program: between its path comment and its tail.
std::string Moves(const std::string& program) {
  const size_t from = program.find("MILLING)"), to = program.find("(TAIL)");
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  return from < to && to != std::string::npos ? program.substr(from + 8, to - from - 8) : "";
}

// Found in a milled sample: along the first line the gap in XY peaks near its middle and the
// gap in Z grows towards its end, so their sum peaks between. The bound must not fall below
// what the reference measures.
TEST(ArcFit, DeviationBoundsTheReferenceOnAHelix) {
  const std::vector<CVec3> p = {
      {361.57, 299.28, 7.99}, {360.24, 300.91, 7.97}, {358.89, 302.51, 7.96}};
  const double i = -99.4318, j = -79.7738;
  std::vector<refarc::P3> poly;
  for (const CVec3& q : p) poly.push_back({q.x, q.y, q.z});
  const double ref = refarc::ArcToLines(poly[0], poly[2], p[0].x + i, p[0].y + j, true, poly, 1e-4);
  EXPECT_GT(ref, 0.005);
  EXPECT_GE(arc_Deviation(p, 0, 2, i, j, true), ref);
}

class ArcWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    cnc.Default();
    mac_Default(mac);
    saved_ = Metric;
    base_ = std::make_unique<BASE>();
    base_->blockThickness = 120.0;
    base_->min = CVec3(0, 0, 0);
    base_->max = CVec3(0, 0, 100);
    // A spiral over a dome with a straight lead-in: arcs, lines and Z changing along them.
    for (int k = 0; k <= 2000; ++k) {
      const double a = k * 0.01, r = 200.0 - k * 0.05;
      const double z = 60.0 + 30.0 * std::cos(r / 200.0 * kPi / 2);
      path_.push_back(
          {r * std::cos(a), r * std::sin(a), z, static_cast<uint8_t>(k == 0 ? CRV_SUBCRV : 0)});
    }
    for (int k = 1; k <= 10; ++k) {
      const DCRV3& last = path_.back();
      path_.push_back({last.x - 3.0, last.y, last.z, 0});
    }
    results_.mainPath = path_;
  }
  void TearDown() override {
    Metric = saved_;
    pp_SetArcTolerance(std::numeric_limits<double>::quiet_NaN());
    reg_Set(regkey::ArcTolerance, 0.0);
  }
  std::string Program(double arcs) {
    pp_SetArcTolerance(arcs);
    const std::vector<PP_PROGRAM> p = pp_Programs(results_, *base_, "x");
    EXPECT_EQ(p.size(), 1u);
    return p.empty() ? "" : p[0].text;
  }
  bool saved_ = true;
  std::unique_ptr<BASE> base_;
  std::vector<DCRV3> path_;
  CMillingResults results_;
};

TEST_F(ArcWriter, ArcsReplaceLinesWithinTheToleranceInBothUnits) {
  for (const bool metric : {true, false}) {
    Metric = metric;
    const std::string lines = Program(0.0), arcs = Program(0.005);
    const std::string moves = Moves(arcs);
    EXPECT_EQ(Moves(lines).find('I'), std::string::npos);
    const refarc::Comparison c = refarc::CompareWithLines(arcs, lines, kStep);
    ASSERT_TRUE(c.matched) << c.mismatch;
    EXPECT_GT(c.arcs, 0u);
    EXPECT_LE(c.worst, 0.005) << "line " << c.worstLine;
    EXPECT_LT(std::count(arcs.begin(), arcs.end(), '\n'),
              std::count(lines.begin(), lines.end(), '\n') / 2);
    // The straight lead-out after the arcs starts with G1 again, and arcs carry I and J.
    EXPECT_NE(moves.find("\r\nG1X"), std::string::npos);
    EXPECT_NE(moves.find("\r\nG3X"), std::string::npos);
    EXPECT_NE(moves.find("J"), std::string::npos);
    EXPECT_EQ(moves.find('R'), std::string::npos);
  }
}

// Without arcs the files are written as they always were, whatever way arcs are turned off.
TEST_F(ArcWriter, OffWritesTheSameLines) {
  Metric = true;
  reg_Set(regkey::ArcTolerance, 0.0);
  const std::string unset = Program(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(unset, Program(0.0));
  EXPECT_EQ(Moves(unset).find("G2"), std::string::npos);
  EXPECT_EQ(Moves(unset).find("G3"), std::string::npos);
  // The setting turns arcs on; the run's value overrides it.
  reg_Set(regkey::ArcTolerance, 0.005);
  EXPECT_NE(Program(std::numeric_limits<double>::quiet_NaN()), unset);
  EXPECT_EQ(Program(0.0), unset);
}

TEST_F(ArcWriter, ToleranceIsBounded) {
  const struct {
    double set, used;
  } cases[] = {{0.005, 0.005},
               {0.5, kMaxArcTolerance},
               {-1.0, 0.0},
               {0.0, 0.0},
               {std::numeric_limits<double>::infinity(), 0.0}};
  for (const auto& c : cases) {
    pp_SetArcTolerance(c.set);
    EXPECT_DOUBLE_EQ(pp_ArcTolerance(), c.used) << c.set;
    pp_SetArcTolerance(std::numeric_limits<double>::quiet_NaN());
    reg_Set(regkey::ArcTolerance, c.set);
    EXPECT_DOUBLE_EQ(pp_ArcTolerance(), c.used) << c.set;
  }
}

}  // namespace
