#include "export/Stl.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "app/core/FrontEnd.h"

namespace {

// One export at a time, as the menu command and the simulation export run on the UI thread.
struct StlFile {
  std::FILE* file = nullptr;
  uint32_t count = 0;
  unsigned char header[kStlHeaderSize];
  std::string target;
  std::string temp;
  bool failed = false;
};
StlFile g_stl;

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

inline void PutVec(unsigned char* p, const CVec3& v) {
  PutFloat(p, v.x);
  PutFloat(p + 4, v.y);
  PutFloat(p + 8, v.z);
}

std::string TempName(const std::string& target) { return target + ".~tmp"; }

void CloseAndRemove(StlFile& s) {
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  if (!s.temp.empty()) std::remove(s.temp.c_str());
  s.temp.clear();
  s.target.clear();
}

bool Open(StlFile& s, const std::string& fileName) {
  if (s.file) CloseAndRemove(s);
  s.count = 0;
  s.failed = false;
  s.target = fileName;
  s.temp = TempName(fileName);
  s.file = std::fopen(s.temp.c_str(), "wb");
  if (!s.file) {
    s.temp.clear();
    s.target.clear();
    return true;
  }
  StlBinary_Header(s.header);
  unsigned char start[84] = {};
  std::memcpy(start, s.header, kStlHeaderSize);  // count at 80 is filled in at the end
  if (std::fwrite(start, 1, sizeof start, s.file) != sizeof start) s.failed = true;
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
    const size_t bytes = static_cast<size_t>(inBuf) * kStlFacetSize;
    if (!s.failed && std::fwrite(buf.data(), 1, bytes, s.file) != bytes) s.failed = true;
    inBuf = 0;
  };
  for (int i = 0; i < n; ++i) {
    if (i % every == 0) pbarStatus_Position(i);
    const CFace3& f = mesh.faces[i];
    unsigned char* p = buf.data() + static_cast<size_t>(inBuf) * kStlFacetSize;
    // A face without area gets the zero normal; readers then take the corner order.
    PutVec(p, mesh.RotateVertex(mesh.Normal(i)));
    PutVec(p + 12, mesh.TransVertex(mesh.vertices[f.v[0]].pos));
    PutVec(p + 24, mesh.TransVertex(mesh.vertices[f.v[1]].pos));
    PutVec(p + 36, mesh.TransVertex(mesh.vertices[f.v[2]].pos));
    p[48] = 0;
    p[49] = 0;
    if (++inBuf == kChunk) flush();
  }
  if (inBuf) flush();
}

// Count at offset 80, close, rename into place; any failure removes the temporary file.
bool Finish(StlFile& s) {
  if (!s.file) return true;
  unsigned char count[4];
  PutU32(count, s.count);
  bool failed = s.failed;
  if (!failed && std::fseek(s.file, 80, SEEK_SET) != 0) failed = true;
  if (!failed && std::fwrite(count, 1, 4, s.file) != 4) failed = true;
  if (!failed && std::fflush(s.file) != 0) failed = true;
  const bool closeFailed = std::fclose(s.file) != 0;
  s.file = nullptr;
  if (!failed && !closeFailed && std::rename(s.temp.c_str(), s.target.c_str()) == 0) {
    s.temp.clear();
    s.target.clear();
    return false;
  }
  CloseAndRemove(s);
  return true;
}

}  // namespace

void StlBinary_Header(unsigned char header[kStlHeaderSize]) {
  std::memset(header, 0, kStlHeaderSize);
  std::memcpy(header, "STL", 3);
  std::memcpy(header + 3, kStlIdentification, 22);
  header[54] = 1;
}

bool StlBinary_Init(const std::string& fileName) { return Open(g_stl, fileName); }

bool StlBinary_Add(const CTriangleMesh* mesh) {
  if (!g_stl.file) return true;
  if (!mesh) return false;
  const int n = static_cast<int>(mesh->faces.size());
  pbarStatus_Init("Adding \"" + mesh->name + "\" to Binary STL file...", n);
  g_stl.count += static_cast<uint32_t>(n);
  WriteFacets(g_stl, *mesh);
  pbarStatus_Term();
  return g_stl.failed;
}

bool StlBinary_Term() { return Finish(g_stl); }

void StlBinary_Abandon() { CloseAndRemove(g_stl); }

uint32_t StlBinary_Count() { return g_stl.count; }

bool SaveAsStlBinary(const std::string& fileName, const CTriangleMesh* mesh) {
  const int n = mesh ? static_cast<int>(mesh->faces.size()) : 0;
  pbarStatus_Init("Writing file...", n);
  StlFile s;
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
