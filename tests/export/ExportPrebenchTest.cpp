/*
 * Checks that the prebench export writes one binary STL file holding the surface, the cylinder and
 * each enabled channel mesh in that order, with the facet count that ExportPrebench_FacetCount
 * predicts. The helpers read the file back: U32 and F32 copy raw four-byte values at a byte
 * offset, Corner finds a facet corner, and ExpectFacetsAre compares a sample of a mesh's faces
 * with the facets written from a given facet index on. The model must be rebuilt through
 * InputChanged before export succeeds. ExportPrebench returns false on success and true on
 * failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "export/ExportPrebench.h"
#include "model/PrebenchModel.h"
#include "tests/support/TestSupport.h"

namespace {

uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
  uint32_t v;
  // The bytes are copied in host order, so the value matches the file's little-endian layout only
  // on a little-endian host.
  std::memcpy(&v, &b[at], 4);
  return v;
}

float F32(const std::vector<unsigned char>& b, size_t at) {
  float v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

// Corners of facet i as written.
CVec3 Corner(const std::vector<unsigned char>& b, size_t facet, int k) {
  // Each facet is 50 bytes after the 84-byte header and count: a 12-byte normal, three 12-byte
  // corners and a 2-byte attribute. Facet 2, corner 1 is at 84 + 100 + 12 + 12 = 208.
  const size_t at = 84 + 50 * facet + 12 + 12 * k;
  return CVec3(F32(b, at), F32(b, at + 4), F32(b, at + 8));
}

void ExpectFacetsAre(const std::vector<unsigned char>& file, size_t first, const CTriangleMesh& m) {
  // Only every 97th face is checked to keep the test quick; face 0 is always among them.
  for (size_t f = 0; f < m.faces.size(); f += 97) {
    for (int k = 0; k < 3; ++k) {
      const CVec3 p = m.vertices[m.faces[f].v[k]].pos;
      const CVec3 q = Corner(file, first + f, k);
      EXPECT_EQ(q.x, static_cast<float>(p.x));
      EXPECT_EQ(q.y, static_cast<float>(p.y));
      EXPECT_EQ(q.z, static_cast<float>(p.z));
    }
  }
}

}  // namespace

TEST(ExportPrebench, WritesSurfaceCylinderThenChannelsWithCount) {
  testsupport::TempDir dir;
  CPrebenchModel model;
  BASE& b = model.base;
  b.channel[0].enabled = 1;
  b.channel[5].enabled = 1;
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  // 100 surface facets, 300 cylinder facets and 10400 for each of the two enabled channels, 21200
  // in all. The same sums give the start indices used below: 0, 100, 400 and 400 + 10400 = 10800.
  ASSERT_EQ(ExportPrebench_FacetCount(b), 100u + 300u + 2 * 10400u);
  const std::string file = dir.File("model.stl");
  ASSERT_FALSE(ExportPrebench(b, file));
  const std::vector<unsigned char> bytes = testsupport::ReadBytes(file);
  ASSERT_EQ(bytes.size(), 84u + 50u * 21200u);
  EXPECT_EQ(U32(bytes, 80), 21200u);
  ExpectFacetsAre(bytes, 0, *b.surface);
  ExpectFacetsAre(bytes, 100, *b.cylinder);
  ExpectFacetsAre(bytes, 400, *b.channel[0].mesh);
  ExpectFacetsAre(bytes, 10800, *b.channel[5].mesh);
  // Placed: the lowest written corner is the block bottom at z = 0.
  float lowest = 1e30f;
  for (size_t f = 0; f < 21200; f += 1)
    for (int k = 0; k < 3; ++k)
      lowest = std::min(lowest, static_cast<float>(Corner(bytes, f, k).z));
  EXPECT_LT(lowest, 0.0f);  // channel walls reach below the block
  float lowestBlock = 1e30f;
  // The first 400 facets are the surface and the cylinder, which together form the block.
  for (size_t f = 0; f < 400; ++f)
    for (int k = 0; k < 3; ++k)
      lowestBlock = std::min(lowestBlock, static_cast<float>(Corner(bytes, f, k).z));
  EXPECT_EQ(lowestBlock, 0.0f);
}

TEST(ExportPrebench, RefusesWithoutSurfaceOrWritableFile) {
  testsupport::TempDir dir;
  CPrebenchModel model;
  // A fresh model has no surface yet, so the export is refused and no file is created.
  EXPECT_TRUE(ExportPrebench(model.base, dir.File("none.stl")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.stl")));
  ASSERT_EQ(model.InputChanged(nullptr), MODEL_REBUILD::Rebuilt);
  EXPECT_TRUE(ExportPrebench(model.base, dir.File("no/such/folder/x.stl")));
  ASSERT_FALSE(ExportPrebench(model.base, dir.File("block.stl")));
  EXPECT_EQ(testsupport::ReadBytes(dir.File("block.stl")).size(), 84u + 50u * 400u);
}
