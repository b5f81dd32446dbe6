#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "Delauney/Delauney2D.h"
#include "Delauney/PlanarGeometry.h"
#include "TriMesh/TriangleMesh.h"
#include "core/RecorderFrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"

namespace {

// Sets the two triangulation settings for one test and puts the defaults back.
struct Settings {
  Settings(bool robust, bool trim) {
    reg_Set(regkey::Robust, robust);
    reg_Set(regkey::TrimEdges, trim);
  }
  ~Settings() {
    reg_Set(regkey::Robust, false);
    reg_Set(regkey::TrimEdges, true);
  }
};

bool HasEdge(const CTriangleMesh& m, int a, int b) {
  for (const CFace3& f : m.faces)
    for (int k = 0; k < 3; ++k)
      if ((f.v[k] == a && f.v[(k + 1) % 3] == b) || (f.v[k] == b && f.v[(k + 1) % 3] == a))
        return true;
  return false;
}

void RandomMesh(CTriangleMesh& m, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-50, 50);
  for (int i = 0; i < n; ++i) m.InsertVertex(u(rng), u(rng), u(rng) / 10);
}

}  // namespace

// Cocircular corners: no flip on a zero in-circle value, and the left candidate wins a tie.
TEST(MeshDelauney, UnitSquareDiagonalFollowsTheTieRules) {
  Settings s(true, true);
  CTriangleMesh m;
  m.InsertVertex(0, 0, 0);
  m.InsertVertex(1, 0, 0);
  m.InsertVertex(0, 1, 0);
  m.InsertVertex(1, 1, 0);
  ASSERT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
  ASSERT_EQ(m.FaceCount(), 2);
  EXPECT_TRUE(HasEdge(m, 0, 3));
  EXPECT_FALSE(HasEdge(m, 1, 2));
  for (int f = 0; f < 2; ++f) EXPECT_GT(m.Normal(f).z, 0.99);
}

TEST(MeshDelauney, ThreeCollinearGiveNoFaceAFourthGivesTwo) {
  for (bool robust : {false, true}) {
    Settings s(robust, true);
    CTriangleMesh m;
    m.InsertVertex(0, 0, 1);
    m.InsertVertex(1, 1, 2);
    m.InsertVertex(2, 2, 3);
    m.faces.push_back({0, 1, 2});
    ASSERT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
    EXPECT_EQ(m.FaceCount(), 0);
    m.InsertVertex(2, 0, 0);
    ASSERT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
    EXPECT_EQ(m.FaceCount(), 2);
    EXPECT_EQ(m.vertices[3].faceList.size(), 2);
  }
}

TEST(MeshDelauney, FewerThanTwoDistinctPointsLeaveNoFaces) {
  CTriangleMesh empty;
  EXPECT_FALSE(Delauney2D(empty, CVec3(0, 0, -1), 0));
  EXPECT_EQ(empty.FaceCount(), 0);
  CTriangleMesh same;
  for (int i = 0; i < 4; ++i) same.InsertVertex(3, 4, i);
  same.faces.push_back({0, 1, 2});
  EXPECT_FALSE(Delauney2D(same, CVec3(0, 0, -1), 0));
  EXPECT_EQ(same.FaceCount(), 0);
}

// Two vertices over the same XY point: one of them takes no face and ReTriangulate drops it.
TEST(MeshDelauney, RepeatedPositionIsRemovedAsFreeVertex) {
  Settings s(false, true);
  CTriangleMesh m;
  m.InsertVertex(0, 0, 0);
  m.InsertVertex(10, 0, 0);
  m.InsertVertex(10, 10, 0);
  m.InsertVertex(0, 10, 0);
  m.InsertVertex(5, 5, 1);
  m.InsertVertex(5, 5, 7);
  m.triDirection = CVec3(0, 0, -1);
  ASSERT_FALSE(m.ReTriangulate());
  EXPECT_EQ(m.VertexCount(), 5);
  EXPECT_EQ(m.FaceCount(), 4);
  int centre = 0;
  for (const CVertex& v : m.vertices) centre += v.pos.x == 5 && v.pos.y == 5;
  EXPECT_EQ(centre, 1);
}

// Projection along any direction: faces come out counter-clockwise seen against it.
TEST(MeshDelauney, FacesFaceAgainstTheProjectionDirection) {
  const CVec3 dirs[] = {CVec3(0, 0, -1), CVec3(0, 0, 1),  CVec3(1, 0, 0),
                        CVec3(0, -2, 0), CVec3(1, 2, -3), CVec3(0, 0, 0)};
  for (const CVec3& d : dirs) {
    CTriangleMesh m;
    RandomMesh(m, 300, 5);
    ASSERT_FALSE(Delauney2D(m, d, 0));
    const CVec3 n = d.Length() == 0 ? CVec3(0, 0, 1) : -d / d.Length();
    EXPECT_GT(m.FaceCount(), 500);
    for (int f = 0; f < m.FaceCount(); ++f) ASSERT_GT(m.Normal(f).Dot(n), 0) << f;
    for (const CVertex& v : m.vertices) EXPECT_GT(v.faceList.size(), 0);
  }
}

// A sliver on the hull (4 sqrt(3) area / perimeter below 0.01 mm) goes only with trimming on.
TEST(MeshDelauney, TrimmingRemovesHullSliversOnlyWhenSet) {
  for (bool trim : {true, false}) {
    Settings s(false, trim);
    CTriangleMesh m;
    m.InsertVertex(0, 0, 0);
    m.InsertVertex(10, 0, 0);
    m.InsertVertex(5, 0.001, 0);
    m.InsertVertex(5, 5, 0);
    ASSERT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
    EXPECT_EQ(m.FaceCount(), trim ? 2 : 3);
    EXPECT_EQ(HasEdge(m, 0, 1), !trim);
  }
}

TEST(MeshDelauney, ProgressTextsFollowTheMode) {
  for (bool robust : {false, true}) {
    Settings s(robust, true);
    RecorderFrontEnd rec;
    CTriangleMesh m;
    RandomMesh(m, 1000, 2);
    ASSERT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
    const std::vector<std::string> texts = {
        "Reserving memory...", "Initializing Delauney...",
        robust ? "Robust Delauney 2D triangulation..." : "Delauney 2D triangulation..."};
    EXPECT_EQ(rec.statusTexts, texts);
    EXPECT_FALSE(rec.statusVisible);
    EXPECT_EQ(dl_Predicates().robust, robust);
  }
}

// ESC at a multiple of 10000 triangles cancels: the old faces stay, and the next call runs.
TEST(MeshDelauney, EscapeCancelsAndKeepsTheOldFaces) {
  Settings s(false, true);
  CTriangleMesh m;
  RandomMesh(m, 30000, 9);
  m.faces.push_back({0, 1, 2});
  m.faces.push_back({2, 3, 4});
  m.CDUpdateVertexFaceList();
  int polls = 0;
  {
    CTriangleMesh probe;
    RandomMesh(probe, 30000, 9);
    RecorderFrontEnd rec;
    ASSERT_FALSE(Delauney2D(probe, CVec3(0, 0, -1), 0));
    // Each Init sets 0 without polling; every other position polled ESC once. The last poll
    // is one of the triangulation's own (a later ESC would be ignored and the call succeed).
    polls = static_cast<int>(rec.statusPositions.size()) - 3;
  }
  {
    RecorderFrontEnd rec;
    rec.PressEscapeAtPoll(polls);
    EXPECT_TRUE(Delauney2D(m, CVec3(0, 0, -1), 0));
    ASSERT_EQ(m.FaceCount(), 2);
    EXPECT_EQ(m.faces[1].v[2], 4);
    EXPECT_EQ(m.vertices[4].faceList.size(), 1);
    EXPECT_FALSE(rec.statusVisible);
  }
  EXPECT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
  EXPECT_GT(m.FaceCount(), 59000);
}

// The simulation's lattice, in both modes: a complete triangulation of the disc.
TEST(MeshDelauney, LatticeDiscInBothModes) {
  for (bool robust : {false, true}) {
    Settings s(robust, false);
    CTriangleMesh m;
    const double step = 3.81, r = 120;
    for (int i = -40; i <= 40; ++i)
      for (int j = -40; j <= 40; ++j)
        if ((i * step) * (i * step) + (j * step) * (j * step) <= r * r)
          m.InsertVertex(i * step, j * step, 0);
    ASSERT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
    double area = 0;
    for (int f = 0; f < m.FaceCount(); ++f) {
      const CVec3 &a = m.vertices[m.faces[f].v[0]].pos, &b = m.vertices[m.faces[f].v[1]].pos,
                  &c = m.vertices[m.faces[f].v[2]].pos;
      const double cr = (b - a).Cross(c - a).z;
      ASSERT_GT(cr, 0);
      area += cr / 2;
    }
    // Every vertex used, and the area is the hull's (close to the disc's).
    for (const CVertex& v : m.vertices) ASSERT_GT(v.faceList.size(), 0);
    EXPECT_NEAR(area, 3.14159 * r * r, 0.03 * 3.14159 * r * r);
  }
}

// A vertex without finite coordinates (a broken generator) takes part in no face.
TEST(MeshDelauney, NonFiniteVertexIsLeftOut) {
  CTriangleMesh m;
  RandomMesh(m, 50, 4);
  m.InsertVertex(std::nan(""), 1, 2);
  m.InsertVertex(3, std::numeric_limits<double>::infinity(), 0);
  ASSERT_FALSE(Delauney2D(m, CVec3(0, 0, -1), 0));
  EXPECT_GT(m.FaceCount(), 80);
  EXPECT_EQ(m.vertices[50].faceList.size(), 0);
  EXPECT_EQ(m.vertices[51].faceList.size(), 0);
}
