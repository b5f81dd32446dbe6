#include "app/desktop/view/SceneLists.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "TriMesh/CoarseMesh.h"
#include "TriMesh/TriangleMesh.h"
#include "geometry/Polyline.h"
#include "view/View.h"

namespace {

std::atomic<uint64_t> g_meshGeneration{1};

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

uint64_t MeshKey(const CTriangleMesh& m) {
  uint64_t h = g_meshGeneration.load();
  h = Mix(h, reinterpret_cast<uintptr_t>(m.faces.data()));
  h = Mix(h, reinterpret_cast<uintptr_t>(m.vertices.data()));
  h = Mix(h, m.faces.size());
  h = Mix(h, m.vertices.size());
  h = Mix(h, m.faceNormals.size());
  return h;
}

uint64_t PathKey(const std::vector<DCRV3>& path, double safeZ) {
  uint64_t h = Mix(path.size(), Bits(safeZ));
  for (int k = 0; k < 3; ++k) h = Mix(Mix(h, Bits(View.rapidColor[k])), Bits(View.feedColor[k]));
  // Every point: a recalculation may hand over a vector of the same size at the same place.
  for (const DCRV3& p : path) h = Mix(Mix(Mix(Mix(h, Bits(p.x)), Bits(p.y)), Bits(p.z)), p.flag);
  return h;
}

// Vertices (normal or colour, then position: six floats each) and the indices that draw
// them. A corner shared by faces (or segments) with the same normal (or colour) is one
// vertex, so the vertex stage lights it once.
struct PACK {
  std::vector<float> v;
  std::vector<uint32_t> index;
  uint32_t Add(const float (&a)[6]) {
    v.insert(v.end(), a, a + 6);
    return static_cast<uint32_t>(v.size() / 6 - 1);
  }
};

void Normal(const CVec3& n, const CVec3& p, float (&out)[6]) {
  out[0] = static_cast<float>(n.x), out[1] = static_cast<float>(n.y);
  out[2] = static_cast<float>(n.z), out[3] = static_cast<float>(p.x);
  out[4] = static_cast<float>(p.y), out[5] = static_cast<float>(p.z);
}

// Faces over vertices 0..vertexCount-1 with a normal each; corner(f, k) gives the vertex.
// With flat shading only the last corner of a triangle (the provoking vertex) needs the
// face's normal: the other two may take any packed vertex at their place, so most places
// are lit once for all the faces around them instead of once per normal.
template <typename Corner, typename Pos, typename FaceNormal>
void PackTriangles(size_t faceCount, size_t vertexCount, Corner corner, Pos pos,
                   FaceNormal faceNormal, bool flat, PACK& out) {
  // Per mesh vertex a chain of the packed vertices made from it, one per normal.
  std::vector<int32_t> head(vertexCount, -1);
  std::vector<int32_t> next;
  out.v.clear();
  out.index.clear();
  out.v.reserve(faceCount * (flat ? 7 : 9));
  out.index.reserve(faceCount * 3);
  next.reserve(faceCount * 2);
  const auto find = [&](int c, const float(&a)[6]) {
    int32_t at = head[c];
    while (at >= 0 && std::memcmp(&out.v[static_cast<size_t>(at) * 6], a, sizeof a) != 0)
      at = next[at];
    return at;
  };
  const auto add = [&](int c, const float(&a)[6]) {
    const int32_t at = static_cast<int32_t>(out.Add(a));
    next.push_back(head[c]);
    head[c] = at;
    return at;
  };
  for (size_t f = 0; f < faceCount; ++f) {
    CVec3 n;
    if (!faceNormal(f, n)) continue;
    const int c[3] = {corner(f, 0), corner(f, 1), corner(f, 2)};
    float a[3][6];
    int32_t at[3];
    for (int k = 0; k < 3; ++k) {
      Normal(n, pos(c[k]), a[k]);
      at[k] = find(c[k], a[k]);
    }
    if (!flat) {
      for (int k = 0; k < 3; ++k)
        out.index.push_back(static_cast<uint32_t>(at[k] >= 0 ? at[k] : add(c[k], a[k])));
      continue;
    }
    // The last corner carries the normal; the corners stay in their order, so every
    // triangle is rasterised from the same vertices as before, to the same depths.
    if (at[2] < 0) at[2] = add(c[2], a[2]);
    for (int k = 0; k < 2; ++k)
      if (at[k] < 0) at[k] = head[c[k]] >= 0 ? head[c[k]] : add(c[k], a[k]);
    for (int k = 0; k < 3; ++k) out.index.push_back(static_cast<uint32_t>(at[k]));
  }
}

void PackFaces(const CTriangleMesh& m, bool flat, PACK& out) {
  PackTriangles(
      m.faces.size(), m.vertices.size(), [&](size_t f, int k) { return m.faces[f].v[k]; },
      [&](int c) -> const CVec3& { return m.vertices[c].pos; },
      [&](size_t f, CVec3& n) {
        n = View_FaceNormal(m, f);
        return true;
      },
      flat, out);
}

void PackCoarse(const COARSE_MESH& c, bool flat, PACK& out) {
  PackTriangles(
      c.tri.size(), c.pos.size(), [&](size_t f, int k) { return c.tri[f][k]; },
      [&](int i) -> const CVec3& { return c.pos[i]; },
      [&](size_t f, CVec3& n) {
        const auto& t = c.tri[f];
        n = (c.pos[t[1]] - c.pos[t[0]]).Cross(c.pos[t[2]] - c.pos[t[0]]);
        const double len = n.Length();
        if (!(len > 0.0)) return false;
        n /= len;
        return true;
      },
      flat, out);
}

// Segments as six floats per end (colour, position), each following one that ends where it
// starts in the same colour sharing that vertex.
void PackLines(const std::vector<float>& ends, PACK& out) {
  out.v.clear();
  out.index.clear();
  out.v.reserve(ends.size() / 2 + 12);
  out.index.reserve(ends.size() / 6);
  for (size_t i = 0; i + 12 <= ends.size(); i += 12) {
    const float(&a)[6] = *reinterpret_cast<const float(*)[6]>(&ends[i]);
    const float(&b)[6] = *reinterpret_cast<const float(*)[6]>(&ends[i + 6]);
    const bool joins = !out.v.empty() && std::memcmp(&out.v[out.v.size() - 6], a, sizeof a) == 0;
    out.index.push_back(joins ? static_cast<uint32_t>(out.v.size() / 6 - 1) : out.Add(a));
    out.index.push_back(out.Add(b));
  }
}

void Upload(unsigned (&id)[2], const PACK& p) {
  if (id[0] == 0) glGenBuffers(2, id);
  glBindBuffer(GL_ARRAY_BUFFER, id[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.v.size() * sizeof(float)), p.v.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.index.size() * sizeof(uint32_t)),
               p.index.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Delete(unsigned (&id)[2]) {
  if (id[0]) glDeleteBuffers(2, id);
  id[0] = id[1] = 0;
}

void DrawBuffer(const unsigned (&id)[2], int vertices, int indices, GLenum mode,
                GLenum firstArray) {
  if (indices <= 0) return;
  constexpr GLsizei kStride = 6 * sizeof(float);
  glBindBuffer(GL_ARRAY_BUFFER, id[0]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id[1]);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(firstArray);
  if (firstArray == GL_NORMAL_ARRAY)
    glNormalPointer(GL_FLOAT, kStride, nullptr);
  else
    glColorPointer(3, GL_FLOAT, kStride, nullptr);
  glVertexPointer(3, GL_FLOAT, kStride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glDrawRangeElements(mode, 0, static_cast<GLuint>(vertices - 1), indices, GL_UNSIGNED_INT,
                      nullptr);
  glDisableClientState(firstArray);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Store(SCENE_LISTS::BUFFER& b, const PACK& pack, uint64_t key) {
  Upload(b.id, pack);
  b.vertices = static_cast<int>(pack.v.size() / 6);
  b.indices = static_cast<int>(pack.index.size());
  b.key = key;
}

}  // namespace

void View_MeshesChanged() { ++g_meshGeneration; }

CVec3 View_FaceNormal(const CTriangleMesh& m, size_t f) {
  return f < m.faceNormals.size() ? m.faceNormals[f] : m.Normal(static_cast<int>(f));
}

void SCENE_LISTS::CallMesh(const CTriangleMesh& mesh) {
  ENTRY& e = meshes_[&mesh];
  e.used = true;
  const bool flat = View.shadeModel == GL_FLAT;
  const uint64_t key = Mix(MeshKey(mesh), flat);
  const bool thin = coarse_ && mesh.faces.size() > kCoarseMeshFaces;
  BUFFER& b = thin ? e.coarse : e.full;
  if (b.id[0] == 0 || b.key != key) {
    PACK pack;
    if (thin)
      PackCoarse(mesh_Coarse(mesh, std::max(kCoarseMeshFaces, mesh.faces.size() / 8)), flat, pack);
    else
      PackFaces(mesh, flat, pack);
    Store(b, pack, key);
    if (!thin) ++meshCompiles_;
  }
  primitives_ += static_cast<size_t>(b.indices / 3);
  // The drawing's colour (from DirectMode) stays the current colour for every vertex.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  DrawBuffer(b.id, b.vertices, b.indices, GL_TRIANGLES, GL_NORMAL_ARRAY);
  glPopClientAttrib();
}

void SCENE_LISTS::CallPath(const std::vector<DCRV3>& path, double safeZ) {
  ENTRY& e = paths_[&path];
  e.used = true;
  const uint64_t key = PathKey(path, safeZ);
  const bool thin = coarse_ && path.size() > kCoarsePathPoints;
  BUFFER& b = thin ? e.coarse : e.full;
  if (b.id[0] == 0 || b.key != key) {
    std::vector<float> ends;
    if (thin)
      View_PathVertices(div_ThinTo(path, std::max(kCoarsePathPoints, path.size() / 8)), safeZ,
                        ends);
    else
      View_PathVertices(path, safeZ, ends);
    PACK pack;
    PackLines(ends, pack);
    Store(b, pack, key);
  }
  primitives_ += static_cast<size_t>(b.indices / 2);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisable(GL_LIGHTING);
  DrawBuffer(b.id, b.vertices, b.indices, GL_LINES, GL_COLOR_ARRAY);
  glPopClientAttrib();
  glPopAttrib();
}

void SCENE_LISTS::BeginPaint() {
  primitives_ = 0;
  for (auto& [k, e] : meshes_) e.used = false;
  for (auto& [k, e] : paths_) e.used = false;
}

void SCENE_LISTS::EndPaint() {
  for (auto* map : {&meshes_, &paths_})
    for (auto it = map->begin(); it != map->end();) {
      if (!it->second.used) {
        Delete(it->second.full.id);
        Delete(it->second.coarse.id);
        it = map->erase(it);
      } else {
        ++it;
      }
    }
}

void SCENE_LISTS::Release() {
  for (auto* map : {&meshes_, &paths_}) {
    for (auto& [k, e] : *map) {
      Delete(e.full.id);
      Delete(e.coarse.id);
    }
    map->clear();
  }
}
