#include "export/Stl.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"

namespace {

// One export at a time, as the menu command and the simulation export run on the UI thread.
struct StlFile {
  AtomicFile file;
  uint32_t count = 0;
  unsigned char header[kStlHeaderSize];
};
StlFile g_stl;
std::string g_lastError;

inline void PutU32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline void PutFloat(unsigned char* p, double d) {
  const float f = static_cast<float>(d);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(p, bits);
}

// A float holds any coordinate a real part can have; beyond that (or not a number) the file
// would carry infinities.
inline bool Storable(const CVec3& v) {
  constexpr double kLimit = 1e30;
  return std::fabs(v.x) < kLimit && std::fabs(v.y) < kLimit && std::fabs(v.z) < kLimit;
}

// A mesh without a name of its own is named by the caller's label in the progress text.
std::string MeshLabel(const CTriangleMesh& mesh, const std::string& label) {
  return "\"" + (mesh.name.empty() ? label : mesh.name) + "\"";
}

inline void PutVec(unsigned char* p, const CVec3& v) {
  PutFloat(p, v.x);
  PutFloat(p + 4, v.y);
  PutFloat(p + 8, v.z);
}

bool Open(StlFile& s, const std::string& fileName) {
  s.count = 0;
  g_lastError.clear();
  if (!s.file.Open(fileName)) {
    g_lastError = s.file.Error();
    return true;
  }
  StlBinary_Header(s.header);
  unsigned char start[84] = {};
  std::memcpy(start, s.header, kStlHeaderSize);  // count at 80 is filled in at the end
  s.file.Write(start, sizeof start);
  return false;
}

// Facets of every face, with a progress position every (faces / 50 + 1) faces.
void WriteFacets(StlFile& s, const CTriangleMesh& mesh) {
  const int n = static_cast<int>(mesh.faces.size());
  const int every = n / 50 + 1;
  constexpr int kChunk = 2048;
  std::vector<unsigned char> buf(static_cast<size_t>(kChunk) * kStlFacetSize);
  int inBuf = 0;
  auto flush = [&]() {
    s.file.Write(buf.data(), static_cast<size_t>(inBuf) * kStlFacetSize);
    inBuf = 0;
  };
  for (int i = 0; i < n && !s.file.Failed(); ++i) {
    if (i % every == 0) pbarStatus_Position(i);
    const CFace3& f = mesh.faces[i];
    unsigned char* p = buf.data() + static_cast<size_t>(inBuf) * kStlFacetSize;
    // A face without area gets the zero normal; readers then take the corner order.
    const CVec3 corners[3] = {mesh.TransVertex(mesh.vertices[f.v[0]].pos),
                              mesh.TransVertex(mesh.vertices[f.v[1]].pos),
                              mesh.TransVertex(mesh.vertices[f.v[2]].pos)};
    for (const CVec3& c : corners)
      if (!Storable(c))
        s.file.Fail("the mesh \"" + mesh.name + "\" holds a corner beyond any size");
    PutVec(p, mesh.RotateVertex(mesh.Normal(i)));
    PutVec(p + 12, corners[0]);
    PutVec(p + 24, corners[1]);
    PutVec(p + 36, corners[2]);
    p[48] = 0;
    p[49] = 0;
    if (++inBuf == kChunk) flush();
  }
  if (inBuf) flush();
}

// Count at offset 80, then into place; any failure removes the temporary file.
bool Finish(StlFile& s) {
  if (!s.file.IsOpen()) return true;
  unsigned char count[4];
  PutU32(count, s.count);
  const bool ok = s.file.WriteAt(80, count, 4) && s.file.Commit();
  if (!ok) g_lastError = s.file.Error();
  s.file.Abandon();
  return !ok;
}

}  // namespace

void StlBinary_Header(unsigned char header[kStlHeaderSize]) {
  std::memset(header, 0, kStlHeaderSize);
  std::memcpy(header, "STL", 3);
  std::memcpy(header + 3, kStlIdentification, 22);
  header[54] = 1;
}

bool StlBinary_Init(const std::string& fileName) { return Open(g_stl, fileName); }

bool StlBinary_Add(const CTriangleMesh* mesh) { return StlBinary_Add(mesh, std::string()); }

bool StlBinary_Add(const CTriangleMesh* mesh, const std::string& label) {
  if (!g_stl.file.IsOpen()) return true;
  if (!mesh) return false;
  const int n = static_cast<int>(mesh->faces.size());
  if (uint64_t{g_stl.count} + static_cast<uint64_t>(n) > UINT32_MAX) {
    g_stl.file.Fail("more facets than a binary STL file can count");
    return true;
  }
  pbarStatus_Init("Adding " + MeshLabel(*mesh, label) + " to Binary STL file...", n);
  g_stl.count += static_cast<uint32_t>(n);
  WriteFacets(g_stl, *mesh);
  pbarStatus_Term();
  return g_stl.file.Failed();
}

bool StlBinary_Term() { return Finish(g_stl); }

void StlBinary_Abandon() {
  if (g_stl.file.Failed()) g_lastError = g_stl.file.Error();
  g_stl.file.Abandon();
}

const std::string& StlBinary_LastError() { return g_lastError; }

uint32_t StlBinary_Count() { return g_stl.count; }

bool SaveAsStlBinary(const std::string& fileName, const CTriangleMesh* mesh) {
  const int n = mesh ? static_cast<int>(mesh->faces.size()) : 0;
  pbarStatus_Init("Writing file...", n);
  auto owned = std::make_unique<StlFile>();
  StlFile& s = *owned;
  if (Open(s, fileName)) {
    pbarStatus_Term();
    return true;
  }
  if (mesh) {
    s.count = static_cast<uint32_t>(n);
    WriteFacets(s, *mesh);
  }
  const bool failed = Finish(s);
  pbarStatus_Term();
  return failed;
}
