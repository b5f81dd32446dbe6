/*
 * Tests the path tools of BasePaths on paths that lie in the XZ plane. Points are written as (x,
 * z, flag) triples, expanded to DCRV3 with y = 0, and flattened back for exact comparison. The
 * clamp tests check that cuts to a Z level are split at their crossings, that parts beyond the
 * level are dropped, and that the next kept point gets CRV_SUBCRV as a new subcurve start. A
 * random test checks that no cut is invented. Link tests check the joining of subcurve ends closer
 * than two step-overs, and the move test checks that an offset is added while flags are kept.
 */
#include <gtest/gtest.h>

#include <random>

#include "cam/BasePaths.h"
#include "cam/Cnc.h"

namespace {

// Compact test point. The defaulted == compares x, z and flag exactly, so expected values must
// come out exact, such as 0.5 or 2.5.
struct P {
  double x, z;
  uint8_t flag;
  bool operator==(const P&) const = default;
};

std::vector<DCRV3> Path(const std::vector<P>& pts) {
  std::vector<DCRV3> out;
  for (const P& p : pts) out.push_back(DCRV3{p.x, 0.0, p.z, p.flag});
  return out;
}

// Also asserts that every point kept y = 0, so a tool that moved points sideways fails here.
std::vector<P> Flat(const std::vector<DCRV3>& path) {
  std::vector<P> out;
  for (const DCRV3& d : path) {
    EXPECT_EQ(d.y, 0.0);
    out.push_back(P{d.x, d.z, d.flag});
  }
  return out;
}

// gtest picks this up to print failing P vectors, with the flag shown as a number rather than a
// character.
void PrintTo(const P& p, std::ostream* os) {
  *os << "(" << p.x << ", z " << p.z << ", f" << int(p.flag) << ")";
}

constexpr uint8_t S = CRV_SUBCRV;

}  // namespace

TEST(BasePathsClamp, InsertPointsOnlyInsideSubcurves) {
  // Level 50 is crossed between x 0 (z 40) and x 1 (z 60) at x 0.5, so a point goes in there. The
  // rise from x 4 (z 40) to x 5 (z 60) gets no point, because x 5 starts a subcurve, so that step
  // is a jump and not a cut.
  const auto out = bf_InsertPointsInZ(
      50, Path({{0, 40, S}, {1, 60, 0}, {2, 60, 0}, {3, 50, 0}, {4, 40, 0}, {5, 60, S}}));
  const std::vector<P> expected = {{0, 40, S}, {0.5, 50, 0}, {1, 60, 0}, {2, 60, 0},
                                   {3, 50, 0}, {4, 40, 0},   {5, 60, S}};
  EXPECT_EQ(Flat(out), expected);
}

TEST(BasePathsClamp, MinZTable) {
  struct Case {
    const char* name;
    std::vector<P> in, out;
  } cases[] = {
      {"run along the level keeps its last point",
       {{0, 5, S}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 5, 0}},
       {{0, 5, S}, {3, 0, S}, {4, 5, 0}}},
      {"dip below is cut at the crossings",
       {{0, 5, S}, {1, -5, 0}, {2, 5, 0}},
       {{0, 5, S}, {0.5, 0, 0}, {1.5, 0, S}, {2, 5, 0}}},
      {"start below", {{0, -5, S}, {1, 5, 0}, {2, 6, 0}}, {{0.5, 0, S}, {1, 5, 0}, {2, 6, 0}}},
      {"touching the level from below is never reached by a cut",
       {{0, 5, S}, {1, 0, 0}, {2, -3, 0}, {3, 0, 0}, {4, -3, 0}, {5, 0, 0}, {6, 5, 0}},
       {{0, 5, S}, {1, 0, 0}, {3, 0, S}, {5, 0, S}, {6, 5, 0}}},
      {"all below", {{0, -1, S}, {1, -2, 0}}, {}},
  };
  // Each case works on its own copy of the path, and the case name is printed when it fails.
  for (const auto& c : cases) {
    auto path = Path(c.in);
    bf_ClampToMinZ(0.0, path);
    EXPECT_EQ(Flat(path), c.out) << c.name;
  }
  // An empty path must come back empty.
  std::vector<DCRV3> empty;
  bf_ClampToMinZ(0.0, empty);
  EXPECT_TRUE(empty.empty());
}

TEST(BasePathsClamp, MaxZTable) {
  struct Case {
    const char* name;
    std::vector<P> in, out;
  } cases[] = {
      {"up and back down keeps the part below",
       {{0, 40, S}, {1, 60, 0}, {2, 60, 0}, {3, 40, 0}},
       {{0, 40, S}, {0.5, 50, 0}, {2.5, 50, S}, {3, 40, 0}}},
      {"start above", {{0, 70, S}, {1, 30, 0}}, {{0.5, 50, S}, {1, 30, 0}}},
      {"all above", {{0, 51, S}, {1, 52, 0}}, {}},
  };
  for (const auto& c : cases) {
    auto path = Path(c.in);
    bf_ClampToMaxZ(50.0, path);
    EXPECT_EQ(Flat(path), c.out) << c.name;
  }
}

// On random paths no cut is ever invented below the floor: a point reached by a cut (no
// CRV_SUBCRV) follows its predecessor directly on the original (level-split) path. Above
// the top, a cut that bridges removed parts runs at the top level itself.
TEST(BasePathsClamp, RandomPathsInventNoCuts) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> level(-3, 3);
  std::bernoulli_distribution sub(0.1);
  for (int round = 0; round < 300; ++round) {
    std::vector<DCRV3> path;
    for (int i = 0; i < 40; ++i) {
      path.push_back(
          DCRV3{double(i), double(round), double(level(rng)), uint8_t(i == 0 || sub(rng) ? S : 0)});
    }
    // The split path has points at every z = 0 crossing. The index lookup finds a point there by
    // exact x and z, and gives -1 when the point is absent.
    const auto split = bf_InsertPointsInZ(0.0, path);
    auto index = [&](const DCRV3& p) {
      for (size_t k = 0; k < split.size(); ++k) {
        if (split[k].x == p.x && split[k].z == p.z) return long(k);
      }
      return -1L;
    };
    auto lo = path;
    bf_ClampToMinZ(0.0, lo);
    // The first kept point must start a subcurve. Any later point reached by a cut must be the
    // direct successor of its predecessor on the split path.
    for (size_t k = 0; k < lo.size(); ++k) {
      EXPECT_GE(lo[k].z, 0.0);
      if (k == 0) {
        EXPECT_EQ(lo[k].flag & S, S);
      } else if (!(lo[k].flag & S)) {
        EXPECT_EQ(index(lo[k]), index(lo[k - 1]) + 1) << "round " << round << " point " << k;
      }
    }
    auto hi = path;
    bf_ClampToMaxZ(0.0, hi);
    // Above the top, a cut that skips points of the split path must run along z = 0 at both of its
    // ends.
    for (size_t k = 1; k < hi.size(); ++k) {
      EXPECT_LE(hi[k].z, 0.0);
      if (!(hi[k].flag & S) && index(hi[k]) != index(hi[k - 1]) + 1) {
        EXPECT_EQ(hi[k].z, 0.0);
        EXPECT_EQ(hi[k - 1].z, 0.0);
      }
    }
  }
}

TEST(BasePathsLink, JoinsEndsCloserThanTwoStepOvers) {
  cnc.Default();
  // The table relies on this default. Two step-overs are 16.764, so a gap of 16 is joined and a
  // gap of 17 is not. The Z case has a distance of 17 from z alone.
  ASSERT_DOUBLE_EQ(cnc.stepOver, 8.382);
  struct Case {
    const char* name;
    std::vector<P> in, out;
  } cases[] = {
      {"16 apart: joined",
       {{0, 0, S}, {10, 0, 0}, {26, 0, S}, {40, 0, 0}},
       {{0, 0, S}, {10, 0, 0}, {26, 0, 0}, {40, 0, 0}}},
      {"17 apart: separate",
       {{0, 0, S}, {10, 0, 0}, {27, 0, S}, {40, 0, 0}},
       {{0, 0, S}, {10, 0, 0}, {27, 0, S}, {40, 0, 0}}},
      {"nearer end: appended reversed",
       {{0, 0, S}, {10, 0, 0}, {60, 0, S}, {50, 0, 8}, {26, 0, 0}},
       {{0, 0, S}, {10, 0, 0}, {26, 0, 0}, {50, 0, 8}, {60, 0, 0}}},
      {"chains onwards from the new end",
       {{0, 0, S}, {10, 0, 0}, {100, 0, S}, {110, 0, 0}, {20, 0, S}, {90, 0, 0}},
       {{0, 0, S}, {10, 0, 0}, {20, 0, 0}, {90, 0, 0}, {100, 0, 0}, {110, 0, 0}}},
      {"Z counts in the distance",
       {{0, 0, S}, {10, 0, 0}, {10, 17, S}, {20, 17, 0}},
       {{0, 0, S}, {10, 0, 0}, {10, 17, S}, {20, 17, 0}}},
  };
  // In the reversed case, end 26 is 16 from end 10, so that subcurve is appended back to front.
  // Its inner flag 8 is kept, and only the S flag is cleared.
  for (const auto& c : cases) {
    auto path = Path(c.in);
    bf_LinkSubcrv(path);
    EXPECT_EQ(Flat(path), c.out) << c.name;
  }
}

// A link that the check refuses (it would cut into the part) stays a separate move; the
// others are made as without the check.
TEST(BasePathsLink, RefusedLinksStaySeparateMoves) {
  auto path = Path({{0, 0, S}, {10, 0, 0}, {12, 0, S}, {20, 0, 0}, {22, 0, S}, {30, 0, 0}});
  std::vector<std::pair<double, double>> asked;
  // The check receives the two ends of each candidate link. Refusing 20 to 22 keeps the S flag at
  // 22, while 10 to 12 is joined. The asked list shows that each candidate is offered once, in
  // path order.
  bf_LinkSubcrv(path, 10.0, [&](const DCRV3& a, const DCRV3& b) {
    asked.emplace_back(a.x, b.x);
    return !(a.x == 20.0 && b.x == 22.0);
  });
  const std::vector<P> expected = {{0, 0, S},  {10, 0, 0}, {12, 0, 0},
                                   {20, 0, 0}, {22, 0, S}, {30, 0, 0}};
  EXPECT_EQ(Flat(path), expected);
  EXPECT_EQ(asked, (std::vector<std::pair<double, double>>{{10, 12}, {20, 22}}));
}

TEST(BasePathsMove, AddsOffsetKeepsFlags) {
  auto path = Path({{1, 2, S}, {3, 4, CRV_MARK}});
  // The offset (1, 0, -2) moves x 1 to 2 and z 2 to 0, and the flags pass through unchanged.
  bf_MovePath(CVec3(1, 0, -2), path);
  const std::vector<P> expected = {{2, 0, S}, {4, 2, CRV_MARK}};
  EXPECT_EQ(Flat(path), expected);
}
