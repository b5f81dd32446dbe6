#include "TriMesh/MeshCrop.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/Units.h"

namespace {

int SideAt(const CVec3& P, const CVec3& N, const CVec3& V, int digits) {
  const double s = div_RoundToDigits((P - V).Dot(N), digits);
  if (s < 0) return 1;
  if (s > 0) return -1;
  return 0;
}

}  // namespace

int plane_QIntersectVertex(CVec3& P, CVec3& N, CVec3& V) { return SideAt(P, N, V, 10); }

int plane_RRQIntersectFace(CVec3& P, CVec3& N, CVec3& A, CVec3& B, CVec3& C) {
  int plus = 0, minus = 0;
  for (const CVec3* v : {&A, &B, &C}) {
    const int s = SideAt(P, N, *v, 3);
    plus += s > 0;
    minus += s < 0;
  }
  const int zero = 3 - plus - minus;
  if (plus == 3) return 0;
  if (minus == 3) return 1;
  if (zero == 3) return 2;
  if (plus == 2 && zero == 1) return 3;
  if (plus == 1 && zero == 2) return 4;
  if (minus == 2 && zero == 1) return 5;
  if (minus == 1 && zero == 2) return 6;
  if (plus == 2) return 7;
  if (minus == 2) return 8;
  return 9;
}

bool plane_IntersectLine(CVec3& P, CVec3& N, CVec3& A, CVec3& B, CVec3& out) {
  const CVec3 d = B - A;
  const double den = d.Dot(N);
  if (den == 0.0) return false;
  const double t = (P - A).Dot(N) / den;
  if (t < 0 || t > 1.0) return false;
  out = A + d * t;
  return true;
}

void CTriangleMesh::crop_ToPlane(CVec3& P, CVec3& N) {
  std::vector<int> lonePlus, loneMinus, third;
  const int faceCount = FaceCount();
  for (int f = 0; f < faceCount; ++f) {
    CVec3 A = TransVertex(vertices[faces[f].v[0]].pos);
    CVec3 B = TransVertex(vertices[faces[f].v[1]].pos);
    CVec3 C = TransVertex(vertices[faces[f].v[2]].pos);
    switch (plane_RRQIntersectFace(P, N, A, B, C)) {
      case 1:
      case 5:
      case 6:
        faces[f].flags |= 1;
        ++nSelectedFaces;
        break;
      case 8: lonePlus.push_back(f); break;
      case 7: loneMinus.push_back(f); break;
      case 9: third.push_back(f); break;
      default: break;
    }
  }
  const int oldVertexCount = VertexCount();
  const std::size_t split = lonePlus.size() + loneMinus.size();
  Reserve(vertices.size() + 2 * split + third.size(), faces.size() + 3 * split + 2 * third.size());

  // G on the edge from a to b (placed positions). The ends lie on opposite sides, so the
  // point exists; rounding can still put t a hair outside [0, 1], where it is clamped.
  auto edgePoint = [&](int a, int b) {
    CVec3 A = TransVertex(vertices[a].pos), B = TransVertex(vertices[b].pos), G = A;
    if (!plane_IntersectLine(P, N, A, B, G)) {
      const double den = (B - A).Dot(N);
      const double t = den == 0.0 ? 0.5 : std::clamp((P - A).Dot(N) / den, 0.0, 1.0);
      G = A + (B - A) * t;
    }
    return crop_NewVertex(G);
  };
  auto sides = [&](int f, int(&s)[3]) {
    for (int k = 0; k < 3; ++k) {
      CVec3 V = TransVertex(vertices[faces[f].v[k]].pos);
      s[k] = plane_QIntersectVertex(P, N, V);
    }
  };
  auto mark = [&](int f) {
    faces[f].flags |= 1;
    ++nSelectedFaces;
  };

  std::vector<int> removed;
  // One corner alone on the side `lone`: cut off the other two corners' part (which lies
  // wholly on the other side) and pass the piece still crossing on to the third list.
  auto splitLone = [&](int f, int lone, bool markSecond) {
    int s[3];
    sides(f, s);
    const int a = faces[f].v[0], b = faces[f].v[1], c = faces[f].v[2];
    int k = 0;
    while (k < 3 && s[k] != lone) ++k;
    if (k == 3) return;  // the 3-decimal code and the 10-decimal sides disagree: keep it
    int first = 0, second = 0;
    if (k == 0) {
      const int G = edgePoint(a, b);
      crop_NewFace(a, G, c, f);
      crop_NewFace(G, b, c, f);
    } else if (k == 1) {
      const int G = edgePoint(b, c);
      crop_NewFace(a, b, G, f);
      crop_NewFace(a, G, c, f);
    } else {
      const int G = edgePoint(a, c);
      crop_NewFace(G, b, c, f);
      crop_NewFace(a, b, G, f);
    }
    second = FaceCount() - 1;
    first = second - 1;
    third.push_back(first);
    if (markSecond) mark(second);
    removed.push_back(f);
  };
  for (int f : lonePlus) splitLone(f, 1, true);
  for (int f : loneMinus) splitLone(f, -1, false);

  // Third list: one corner on the plane (at 10 decimals) splits the face through it.
  for (std::size_t i = 0; i < third.size(); ++i) {
    const int f = third[i];
    int s[3];
    sides(f, s);
    if (s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
    const int a = faces[f].v[0], b = faces[f].v[1], c = faces[f].v[2];
    // A face whose corner is near the plane only at 3 decimals stays whole: splitting it
    // elsewhere would leave a gap in the surface.
    if (s[0] != 0 && s[1] != 0 && s[2] != 0) continue;
    if (s[0] == 0) {
      if (s[1] == s[2]) continue;
      const int G = edgePoint(b, c);
      if (s[1] == 1) {
        crop_NewFace(a, b, G, f);
        crop_NewFace(a, G, c, f);
      } else {
        crop_NewFace(a, G, c, f);
        crop_NewFace(a, b, G, f);
      }
    } else if (s[1] == 0) {
      if (s[0] == s[2]) continue;
      const int G = edgePoint(a, c);
      if (s[2] == 1) {
        crop_NewFace(G, b, c, f);
        crop_NewFace(a, b, G, f);
      } else {
        crop_NewFace(a, b, G, f);
        crop_NewFace(b, c, G, f);
      }
    } else {
      if (s[0] == s[1]) continue;
      const int G = edgePoint(b, a);
      if (s[0] == 1) {
        crop_NewFace(a, G, c, f);
        crop_NewFace(G, b, c, f);
      } else {
        crop_NewFace(G, b, c, f);
        crop_NewFace(a, G, c, f);
      }
    }
    mark(FaceCount() - 1);
    removed.push_back(f);
  }

  // Highest index first: DeleteFace fills the gap with the last face, which is then no
  // longer one still to be removed.
  std::sort(removed.begin(), removed.end(), std::greater<int>());
  for (int f : removed) DeleteFace(f);
  RemoveDoubleVertices(oldVertexCount - 1);
  CalcMinMax();
}
