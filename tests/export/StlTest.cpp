/*
 * Tests the binary STL writer, both through the one-shot SaveAsStlBinary and through the Init, Add
 * and Term sequence that appends several meshes to one file. Files are read back with a
 * little-endian decoder of their own. Each facet must carry the mesh's rotated unit normal, its
 * placed corners and a zero attribute. The file appears under its name only after Term succeeds. A
 * failed create, a simulated full disk, Abandon or a second Init leave no stray files.
 * RecorderFrontEnd captures the status texts, progress positions and message boxes, and ADMesh,
 * when installed, checks the file on its own. Every writer entry point returns false on success.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "TriMesh/TriangleMesh.h"
#include "core/RecorderFrontEnd.h"
#include "export/Stl.h"
#include "tests/support/TestSupport.h"
#include "tests/trimesh/MeshTestUtil.h"

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// Little-endian decoding written independently of the writer.
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
  // The top byte is widened to uint32_t before shifting, because an int shifted left by 24 would
  // overflow for byte values of 128 and above.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
float F32(const std::vector<unsigned char>& b, size_t at) {
  const uint32_t bits = U32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
CVec3 Vec(const std::vector<unsigned char>& b, size_t at) {
  return CVec3(F32(b, at), F32(b, at + 4), F32(b, at + 8));
}

// A strip of `quads` quads: 2 * quads faces.
void MakeStrip(CTriangleMesh& m, int quads, double z = 0.0) {
  // Column i gets vertex 2i at (i, 0, z) and vertex 2i + 1 at (i, 1, z + 0.1 i), so the far edge
  // rises and the faces are not all parallel.
  for (int i = 0; i <= quads; ++i) {
    m.InsertVertex(i, 0, z);
    m.InsertVertex(i, 1, z + 0.1 * i);
  }
  for (int i = 0; i < quads; ++i) {
    const int a = 2 * i;
    // Each quad becomes two triangles; for i = 0 these are (0, 2, 3) and (0, 3, 1).
    m.faces.push_back({a, a + 2, a + 3});
    m.faces.push_back({a, a + 3, a + 1});
  }
  m.CDUpdateVertexFaceList();
  m.CalcMinMax();
}

void ExpectFloatVec(const CVec3& got, const CVec3& want) {
  // The writer stores single-precision floats, so exact equality holds against the double value
  // cast to float.
  EXPECT_EQ(got.x, static_cast<float>(want.x));
  EXPECT_EQ(got.y, static_cast<float>(want.y));
  EXPECT_EQ(got.z, static_cast<float>(want.z));
}

// Every facet of the file against the mesh: rotated unit normal, placed corners in corner
// order, zero attribute.
void ExpectFacets(const std::vector<unsigned char>& b, size_t first, const CTriangleMesh& m) {
  for (int i = 0; i < m.FaceCount(); ++i) {
    const size_t at = 84 + 50 * (first + i);
    // The normal passes through RotateVertex only, while the corners pass through TransVertex,
    // which also applies the move.
    ExpectFloatVec(Vec(b, at), m.RotateVertex(m.Normal(i)));
    for (int k = 0; k < 3; ++k)
      ExpectFloatVec(Vec(b, at + 12 + 12 * k), m.TransVertex(m.vertices[m.faces[i].v[k]].pos));
    EXPECT_EQ(b[at + 48], 0);
    EXPECT_EQ(b[at + 49], 0);
  }
}

// Counts the directory entries; a leftover temporary file would raise the count above the expected
// number.
bool NoStrayFiles(const fs::path& dir, size_t expected) {
  return static_cast<size_t>(
             std::distance(fs::directory_iterator(dir), fs::directory_iterator())) == expected;
}

}  // namespace

TEST(Stl, HeaderLayout) {
  unsigned char h[80];
  StlBinary_Header(h);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 3), "STL");
  // Bytes 3 to 24 must be printable characters, and bytes 25 to 79 must be zero except for byte
  // 54, which must be 1.
  for (int i = 3; i < 25; ++i) EXPECT_TRUE(h[i] >= 32 && h[i] < 127) << i;
  for (int i = 25; i < 80; ++i) EXPECT_EQ(h[i], i == 54 ? 1 : 0) << i;
}

TEST(Stl, EmptyMeshGivesEightyFourBytes) {
  TempDir dir;
  CTriangleMesh m;
  ASSERT_FALSE(SaveAsStlBinary(dir.File("e.stl"), m));
  const auto b = ReadBytes(dir.File("e.stl"));
  ASSERT_EQ(b.size(), 84u);
  EXPECT_EQ(U32(b, 80), 0u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 25), std::string("STL") + kStlIdentification);
  EXPECT_TRUE(NoStrayFiles(dir.path(), 1));
}

TEST(Stl, SingleMeshWritesPlacedCoordinates) {
  TempDir dir;
  CTriangleMesh m;
  MakeStrip(m, 20);
  m.InsertVertex(7, 7, 7);  // a face without area gets the zero normal
  // Vertex 0 is used twice, so this face has no area. It makes 40 strip faces plus 1, 41 in all.
  m.faces.push_back({0, 0, m.VertexCount() - 1});
  const CVec3 stored = m.vertices[3].pos;
  // Move changes only the placement: the stored positions stay as they were, as the check of
  // vertex 3 below shows.
  m.Move(CVec3(0, 0, 10));
  ASSERT_FALSE(SaveAsStlBinary(dir.File("m.stl"), m));
  auto b = ReadBytes(dir.File("m.stl"));
  ASSERT_EQ(b.size(), 84u + 50u * 41u);
  EXPECT_EQ(U32(b, 80), 41u);
  ExpectFacets(b, 0, m);
  // The second corner of face 0 is vertex 2 = (1, 0, 0): written 10 mm higher.
  EXPECT_EQ(Vec(b, 84 + 24), CVec3(1, 0, 10));
  EXPECT_EQ(m.vertices[3].pos, stored);
  // Facet 40 is the face without area, and its normal is written as (0, 0, 0).
  EXPECT_EQ(Vec(b, 84 + 50 * 40), CVec3(0, 0, 0));

  // Rotation turns normals too.
  m.faces.pop_back();
  m.Rotate(CVec3(90, 0, 0));
  ASSERT_FALSE(SaveAsStlBinary(dir.File("r.stl"), &m));
  b = ReadBytes(dir.File("r.stl"));
  ExpectFacets(b, 0, m);
  // Face 0 = (0,0,0), (1,0,0), (1,1,0.1) has normal (0, -0.1, 1) / |..|; a quarter turn
  // about X maps (x, y, z) to (x, -z, y).
  const double len = std::sqrt(1.01);
  // A tolerance of 1e-7 leaves room for float rounding of the normalized components.
  EXPECT_NEAR(F32(b, 84 + 0), 0.0, 1e-7);
  EXPECT_NEAR(F32(b, 84 + 4), -1.0 / len, 1e-7);
  EXPECT_NEAR(F32(b, 84 + 8), -0.1 / len, 1e-7);
}

TEST(Stl, SeveralMeshesInOrder) {
  TempDir dir;
  CTriangleMesh surface, cylinder, channel;
  surface.name = "surface";
  // 50, 150 and 5200 quads give 100, 300 and 10400 faces: 10800 facets and 84 + 50 * 10800 =
  // 540084 bytes.
  MakeStrip(surface, 50);
  MakeStrip(cylinder, 150, 5);
  cylinder.Rotate(CVec3(0, 0, 30));
  MakeStrip(channel, 5200, -3);
  const std::string file = dir.File("model.stl");
  ASSERT_FALSE(StlBinary_Init(file));
  EXPECT_FALSE(StlBinary_Add(surface));
  EXPECT_FALSE(StlBinary_Add(&cylinder));
  // A null mesh adds nothing and still reports success.
  EXPECT_FALSE(StlBinary_Add(nullptr));  // absent meshes are skipped
  EXPECT_FALSE(StlBinary_Add(channel));
  EXPECT_EQ(StlBinary_Count(), 10800u);
  // The data goes elsewhere until Term, which is why the named file does not exist yet.
  EXPECT_FALSE(fs::exists(file));  // in place only once complete
  ASSERT_FALSE(StlBinary_Term());
  const auto b = ReadBytes(file);
  ASSERT_EQ(b.size(), 540084u);
  EXPECT_EQ(U32(b, 80), 10800u);
  ExpectFacets(b, 0, surface);
  ExpectFacets(b, 100, cylinder);
  ExpectFacets(b, 400, channel);
  EXPECT_TRUE(NoStrayFiles(dir.path(), 1));
}

TEST(Stl, ProgressTextsAndPositions) {
  TempDir dir;
  RecorderFrontEnd fe;
  CTriangleMesh m, unnamed;
  m.name = "surface";
  MakeStrip(m, 5000);  // 10,000 faces: a position every 201 faces
  MakeStrip(unnamed, 1);
  ASSERT_FALSE(StlBinary_Init(dir.File("p.stl")));
  StlBinary_Add(m);
  StlBinary_Add(unnamed);
  ASSERT_FALSE(StlBinary_Term());
  ASSERT_EQ(fe.statusTexts.size(), 2u);
  EXPECT_EQ(fe.statusTexts[0], "Adding \"surface\" to Binary STL file...");
  // A mesh with no name is shown as empty quotes.
  EXPECT_EQ(fe.statusTexts[1], "Adding \"\" to Binary STL file...");
  // The progress position is first reset to 0, then advanced by the per-face steps.
  std::vector<int> expect{0};  // the bar starts at 0
  for (int i = 0; i < 10000; i += 201) expect.push_back(i);
  const std::vector<int> first(fe.statusPositions.begin(),
                               fe.statusPositions.begin() + expect.size());
  EXPECT_EQ(first, expect);
  // Term hides the status bar again.
  EXPECT_FALSE(fe.statusVisible);

  RecorderFrontEnd fe2;
  ASSERT_FALSE(SaveAsStlBinary(dir.File("w.stl"), m));
  // The one-shot save shows a single generic text and hides the status once.
  EXPECT_EQ(fe2.statusTexts, std::vector<std::string>{"Writing file..."});
  EXPECT_EQ(fe2.statusHideCount, 1);
}

TEST(Stl, FileThatCannotBeCreated) {
  TempDir dir;
  RecorderFrontEnd fe;
  CTriangleMesh m;
  MakeStrip(m, 3);
  const std::string bad = dir.File("missing/folder/x.stl");
  // Creation fails and returns true, but the status is still hidden exactly once.
  EXPECT_TRUE(SaveAsStlBinary(bad, m));
  EXPECT_EQ(fe.statusHideCount, 1);
  EXPECT_TRUE(StlBinary_Init(bad));
  // After a failed Init nothing is open, so both Add and Term report failure.
  EXPECT_TRUE(StlBinary_Add(m));  // nothing open
  EXPECT_TRUE(StlBinary_Term());
  EXPECT_TRUE(NoStrayFiles(dir.path(), 0));
  // No message box appears; the failure is reported only through the return values.
  EXPECT_TRUE(fe.boxes.empty());
}

// A full disk is simulated with a file size limit: the export reports failure, leaves no
// temporary file and keeps the older file of the same name untouched.
TEST(Stl, FailedWriteLeavesNoPartialFile) {
  TempDir dir;
  const std::string file = dir.File("full.stl");
  testsupport::WriteText(file, "older export");
  CTriangleMesh m;
  // 40000 facets make 2,000,084 bytes, far above the 100000-byte limit set below.
  MakeStrip(m, 20000);  // 2 MB

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ would terminate the process when the size limit is passed. With it ignored, the write
  // fails with an error that the writer can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool single = SaveAsStlBinary(file, m);
  // Init still succeeds, because opening a file passes no size limit; the failure appears when the
  // writes go over it.
  const bool init = StlBinary_Init(file);
  const bool add = StlBinary_Add(m);
  const bool term = StlBinary_Term();
  // The limit and the handler are restored before any assertion can return early, so later tests
  // run without the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(single);
  EXPECT_FALSE(init);
  EXPECT_TRUE(add);
  EXPECT_TRUE(term);
  EXPECT_EQ(testsupport::ReadText(file), "older export");
  EXPECT_TRUE(NoStrayFiles(dir.path(), 1));
}

TEST(Stl, AbandonRemovesTheUnfinishedFile) {
  TempDir dir;
  CTriangleMesh m;
  MakeStrip(m, 3);
  ASSERT_FALSE(StlBinary_Init(dir.File("a.stl")));
  StlBinary_Add(m);
  // After Abandon, Term has nothing to finish and returns true, and no file is left behind.
  StlBinary_Abandon();
  EXPECT_TRUE(StlBinary_Term());
  // A second Init without Term drops the first file.
  ASSERT_FALSE(StlBinary_Init(dir.File("b.stl")));
  // This second Init drops b.stl, so only c.stl remains.
  ASSERT_FALSE(StlBinary_Init(dir.File("c.stl")));
  StlBinary_Add(m);
  ASSERT_FALSE(StlBinary_Term());
  EXPECT_TRUE(NoStrayFiles(dir.path(), 1));
  EXPECT_TRUE(fs::exists(dir.File("c.stl")));
}

// Independent read-back with ADMesh when it is installed: facet count, box and, for a
// closed outward-facing sphere, consistent orientation and the enclosed volume.
TEST(Stl, AdmeshReadsTheFileBack) {
  // command -v exits non-zero when admesh is not on the PATH.
  if (std::system("command -v admesh >/dev/null 2>&1") != 0) GTEST_SKIP() << "admesh missing";
  TempDir dir;
  CTriangleMesh m;
  meshtest::MakeSphere(m, 20.0, 16, 24);
  m.Rotate(CVec3(15, 25, 35));
  m.Move(CVec3(100, -50, 30));
  const std::string file = dir.File("sphere.stl");
  ASSERT_FALSE(SaveAsStlBinary(file, m));
  const std::string report = dir.File("report.txt");
  // The paths are single-quoted for the shell, so temporary paths containing spaces still work.
  ASSERT_EQ(std::system(("admesh '" + file + "' > '" + report + "' 2>&1").c_str()), 0);
  const std::string text = testsupport::ReadText(report);

  auto number = [&](const std::string& pattern) {
    std::smatch mt;
    EXPECT_TRUE(std::regex_search(text, mt, std::regex(pattern))) << pattern << "\n" << text;
    // A missing match gives NaN, so the comparison fails instead of std::stod throwing on an empty
    // match.
    return mt.empty() ? NAN : std::stod(mt[1]);
  };
  EXPECT_NE(text.find("Binary STL file"), std::string::npos);
  EXPECT_EQ(number(R"(Number of facets\s*:\s*(\d+))"), m.FaceCount());
  EXPECT_NEAR(number(R"(Min X =\s*(-?[\d.]+))"), m.bbMin.x, 1e-4);
  EXPECT_NEAR(number(R"(Max Y =\s*(-?[\d.]+))"), m.bbMax.y, 1e-4);
  EXPECT_NEAR(number(R"(Max Z =\s*(-?[\d.]+))"), m.bbMax.z, 1e-4);
  // Zero reversed facets, backwards edges and fixed normals mean the winding is consistent and the
  // written normals agree with it.
  EXPECT_EQ(number(R"(Facets reversed\s*:\s*(\d+))"), 0);
  EXPECT_EQ(number(R"(Backwards edges\s*:\s*(\d+))"), 0);
  EXPECT_EQ(number(R"(Normals fixed\s*:\s*(\d+))"), 0);
  // Volume of the polyhedron by the divergence theorem.
  double volume = 0;
  for (const CFace3& f : m.faces) {
    const CVec3 a = m.vertices[f.v[0]].pos, b = m.vertices[f.v[1]].pos, c = m.vertices[f.v[2]].pos;
    // Signed tetrahedron volume against the origin. It uses the stored positions, which is sound
    // because rotating and moving the mesh do not change its volume.
    volume += a.Dot(b.Cross(c)) / 6.0;
  }
  // The relative tolerance of 1e-5 allows for the float rounding of the written corners.
  EXPECT_NEAR(number(R"(Volume\s*:\s*([\d.]+))"), volume, volume * 1e-5);
}
