/*
 * Implements the mesh's storage and upkeep. Vertices and faces are appended,
 * CDUpdateVertexFaceList rebuilds each vertex's face list, and the editing methods keep those
 * lists consistent while they move indices, so they need current lists on entry. Placement stays
 * in matrix until ApplyTransformation bakes it into the positions. The box is kept in placed
 * coordinates, while face normals come from stored positions. Deleting by index moves the last
 * face or vertex into the gap, so indices above a deleted one change.
 */
#include "TriMesh/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/Matrix.h"

void (*CTriangleMesh::paintEnabledHook)(bool enabled) = nullptr;

namespace {
// The largest finite float; CalcBounds starts the box inverted at plus and minus this value.
constexpr double kFloatMax = 3.4028234663852886e38;
// FilterFaces removes a face with an edge of at most this length in stored coordinates; e.g. 5e-9
// counts, 2e-8 does not.
constexpr double kShortEdge = 1e-8;
// Internal deletion mark of FilterFaces; bit 0 (the selection) is left to the user.
constexpr int kFilterMark = 1 << 30;

inline void SetPaintEnabled(bool enabled) {
  if (CTriangleMesh::paintEnabledHook) CTriangleMesh::paintEnabledHook(enabled);
}

}  // namespace

CTriangleMesh::CTriangleMesh() { mat_Identity(matrix); }

int CTriangleMesh::InsertVertex(double x, double y, double z) {
  vertices.emplace_back(CVec3(x, y, z));
  return static_cast<int>(vertices.size()) - 1;
}

int CTriangleMesh::InsertVertex(CVec3 p) {
  vertices.emplace_back(p);
  return static_cast<int>(vertices.size()) - 1;
}

void CTriangleMesh::Reserve(size_t nVertices, size_t nFaces) {
  vertices.reserve(nVertices);
  faces.reserve(nFaces);
  faceNormals.reserve(nFaces);
}

void CTriangleMesh::Clear() {
  vertices.clear();
  faces.clear();
  faceNormals.clear();
  nSelectedVertices = 0;
  nSelectedFaces = 0;
}

// Faces are visited in ascending index, so each rebuilt list is ascending, which SwapVertex's
// binary search relies on. Every corner must be a valid vertex index.
void CTriangleMesh::CDUpdateVertexFaceList() {
  for (CVertex& v : vertices) {
    v.faceList.clear();
    v.faceList.reserve(7);
  }
  const int nf = static_cast<int>(faces.size());
  CVertex* vs = vertices.data();
  for (int f = 0; f < nf; ++f) {
    const CFace3& face = faces[f];
    vs[face.v[0]].faceList.insert(f);
    vs[face.v[1]].faceList.insert(f);
    vs[face.v[2]].faceList.insert(f);
  }
}

void CTriangleMesh::Merge(const CTriangleMesh* other) {
  if (!other) return;
  if (other == this) {
    // Appending to the arrays being read would invalidate them: merge a snapshot.
    const CTriangleMesh copy = *this;
    Merge(&copy);
    return;
  }
  // Other's face indices are shifted by this count, so other's vertex 0 becomes vertex base.
  const int base = static_cast<int>(vertices.size());
  // Grow geometrically: a model is joined from many meshes one Merge at a time.
  auto grow = [](auto& v, size_t extra) {
    if (v.size() + extra > v.capacity()) v.reserve(std::max(v.size() + extra, 2 * v.capacity()));
  };
  grow(vertices, other->vertices.size());
  // Stored as this mesh's own coordinates, so this mesh's matrix applies to them as well.
  for (const CVertex& v : other->vertices) vertices.emplace_back(other->TransVertex(v.pos));
  grow(faces, other->faces.size());
  for (const CFace3& f : other->faces)
    faces.emplace_back(f.v[0] + base, f.v[1] + base, f.v[2] + base);
}

void CTriangleMesh::IdentityMatrix() { mat_Identity(matrix); }

void CTriangleMesh::Move(const CVec3& d) {
  if (d.Length() == 0.0) return;
  matrix[12] += d.x;
  matrix[13] += d.y;
  matrix[14] += d.z;
  // A translation moves the box by the same amount, so it is shifted instead of recomputed.
  bbMin += d;
  bbMax += d;
}

void CTriangleMesh::Rotate(const CVec3& angles) {
  mat_Rotate(angles.x, 1, 0, 0, matrix);
  mat_Rotate(angles.y, 0, 1, 0, matrix);
  mat_Rotate(angles.z, 0, 0, 1, matrix);
  CalcMinMax();
}

void CTriangleMesh::ApplyTransformation() {
  // Normals get only the rotation part, since translation does not apply to directions; resetting
  // the matrix at the end keeps TransVertex from placing the baked positions twice.
  for (CVertex& v : vertices) v.pos = TransVertex(v.pos);
  const size_t n = std::min(faces.size(), faceNormals.size());
  for (size_t i = 0; i < n; ++i) faceNormals[i] = RotateVertex(faceNormals[i]);
  bbMin = CVec3(123456789, 123456789, 123456789);
  bbMax = CVec3(-123456789, -123456789, -123456789);
  for (const CVertex& v : vertices) vec_WidenBox(bbMin, bbMax, v.pos);
  mat_Identity(matrix);
}

void CTriangleMesh::CalcMinMax() {
  SetPaintEnabled(false);
  CalcBounds();
  SetPaintEnabled(true);
}

void CTriangleMesh::CalcBounds() {
  bbMin = CVec3(kFloatMax, kFloatMax, kFloatMax);
  bbMax = CVec3(-kFloatMax, -kFloatMax, -kFloatMax);
  // The box uses placed positions, but CalcFaceNormals uses the stored ones.
  for (const CVertex& v : vertices) vec_WidenBox(bbMin, bbMax, TransVertex(v.pos));
  CalcFaceNormals();
}

void CTriangleMesh::CalcFaceNormals() {
  const int nf = static_cast<int>(faces.size());
  faceNormals.resize(faces.size());
  CVec3* out = faceNormals.data();
  for (int i = 0; i < nf; ++i) Normal(i, out[i]);
}

bool CTriangleMesh::Normal(int f, CVec3& n) const {
  const CFace3& face = faces[f];
  const CVec3& a = vertices[face.v[0]].pos;
  const CVec3& b = vertices[face.v[1]].pos;
  const CVec3& c = vertices[face.v[2]].pos;
  n = (b - a).Cross(c - a);
  const double len = n.Length();
  if (len == 0.0) {
    n = CVec3();
    return true;
  }
  n /= len;
  return false;
}

CVec3 CTriangleMesh::Normal(int f) const {
  CVec3 n;
  Normal(f, n);
  return n;
}

void CTriangleMesh::ReverseNormals() {
  // Swapping the first and third corners reverses the winding, which flips the cross product in
  // Normal; CalcMinMax then refreshes the stored normals.
  for (CFace3& f : faces) std::swap(f.v[0], f.v[2]);
  CalcMinMax();
}

void CTriangleMesh::SwapFace(int i, int j) {
  if (i == j) return;
  CFace3& fi = faces[i];
  CFace3& fj = faces[j];
  // A vertex shared by both faces keeps both indices.
  for (int c : fi.v)
    if (!fj.HasVertex(c)) vertices[c].faceList.ChangeIndex(i, j);
  for (int c : fj.v)
    if (!fi.HasVertex(c)) vertices[c].faceList.ChangeIndex(j, i);
  std::swap(fi, fj);
}

void CTriangleMesh::DeleteFace(int f) {
  const int last = static_cast<int>(faces.size()) - 1;
  // The face is moved to the last index, its corners drop that index, and only then is it popped,
  // so no list keeps an index past the end.
  SwapFace(f, last);
  const CFace3& gone = faces[last];
  for (int c : gone.v) vertices[c].faceList.RemoveIndex(last);
  faces.pop_back();
}

void CTriangleMesh::SwapVertex(int i, int j) {
  if (i == j) return;
  CIndexList& li = vertices[i].faceList;
  CIndexList& lj = vertices[j].faceList;
  // Rename i <-> j in one go, so that a face using both is handled once.
  auto swapCorners = [i, j](CFace3& f) {
    for (int& c : f.v) {
      if (c == i)
        c = j;
      else if (c == j)
        c = i;
    }
  };
  // Faces in i's list are renamed first, then faces in j's list that are not in i's list; swapping
  // the records afterwards carries each face list to its vertex's new index.
  for (int f : li.items) swapCorners(faces[f]);
  for (int f : lj.items) {
    const int* b = li.items.begin();
    const int* e = li.items.end();
    const int* it = std::lower_bound(b, e, f);
    if (it != e && *it == f) continue;  // already renamed above
    swapCorners(faces[f]);
  }
  std::swap(vertices[i], vertices[j]);
}

bool CTriangleMesh::DeleteFreeVertex() {
  bool any = false;
  bool removed = true;
  while (removed) {
    removed = false;
    // The vertex swapped into slot v is skipped by ++v, so passes repeat until one removes
    // nothing.
    for (size_t v = 0; v < vertices.size(); ++v) {
      if (!vertices[v].faceList.empty()) continue;
      const int last = static_cast<int>(vertices.size()) - 1;
      SwapVertex(static_cast<int>(v), last);
      vertices.pop_back();
      removed = any = true;
    }
  }
  return any;
}

int CTriangleMesh::FilterFaces() {
  int shortCount = 0;
  for (CFace3& f : faces) {
    const CVec3& a = vertices[f.v[0]].pos;
    const CVec3& b = vertices[f.v[1]].pos;
    const CVec3& c = vertices[f.v[2]].pos;
    if ((b - a).Length() <= kShortEdge || (c - b).Length() <= kShortEdge ||
        (a - c).Length() <= kShortEdge) {
      // Faces are only marked here, so the loop does not see them shift.
      f.flags |= kFilterMark;
      ++shortCount;
    }
  }
  // A vertex used by exactly one face marks that face as dangling; such faces are removed but not
  // counted in the result.
  for (const CVertex& v : vertices)
    if (v.faceList.size() == 1) faces[v.faceList[0]].flags |= kFilterMark;
  // DeleteFace moves the last face into the gap: look at the same index again.
  size_t f = 0;
  while (f < faces.size()) {
    if (faces[f].flags & kFilterMark)
      DeleteFace(static_cast<int>(f));
    else
      ++f;
  }
  DeleteFreeVertex();
  return shortCount;
}

// p is in placed coordinates and is stored unplaced, so that TransVertex maps it back onto p.
int CTriangleMesh::crop_NewVertex(CVec3 p) { return InsertVertex(InvTransVertex(p)); }

void CTriangleMesh::crop_NewFace(int a, int b, int c, int orig) {
  // Only the selection bit is inherited. The face is appended last, so its index is larger than
  // any index already in the corners' lists.
  const int flags = faces[orig].flags & 1;
  faces.emplace_back(a, b, c, flags);
  const int f = static_cast<int>(faces.size()) - 1;
  ++nSelectedFaces;
  vertices[a].faceList.insert(f);
  vertices[b].faceList.insert(f);
  vertices[c].faceList.insert(f);
}

void CTriangleMesh::RemoveDoubleVertices(int start) {
  if (start < 0) start = 0;
  const int n = static_cast<int>(vertices.size());
  // Vertices before start are never compared; e.g. start 10 of 12 vertices compares only vertex 10
  // with vertex 11.
  for (int i = start; i < n; ++i) vertices[i].merged = 0;
  for (int i = start; i + 1 < n; ++i) {
    if (vertices[i].merged) continue;
    const CVec3 pi = vertices[i].pos;
    for (int k = i + 1; k < n; ++k) {
      const CVec3 d = vertices[k].pos - pi;
      // Within 1e-6 on each axis: an offset of (5e-7, 0, 0) merges, an offset of (2e-6, 0, 0) does
      // not.
      if (!(std::abs(d.x) < 1e-6 && std::abs(d.y) < 1e-6 && std::abs(d.z) < 1e-6)) continue;
      CIndexList& lk = vertices[k].faceList;
      for (int f : lk.items) {
        // Each face using k has its first corner equal to k pointed at i and joins i's list. This
        // leaves k with an empty list, so the later swap renames no face of it.
        for (int& c : faces[f].v)
          if (c == k) {
            c = i;
            break;
          }
        vertices[i].faceList.insert(f);
      }
      lk.clear();
      vertices[k].merged = 1;
    }
  }
  // j is not advanced after a removal, so the vertex swapped in from the end is checked too.
  for (size_t j = 0; j < vertices.size();) {
    if (!vertices[j].merged) {
      ++j;
      continue;
    }
    SwapVertex(static_cast<int>(j), static_cast<int>(vertices.size()) - 1);
    vertices.back().faceList.items.release();
    vertices.pop_back();
  }
}
