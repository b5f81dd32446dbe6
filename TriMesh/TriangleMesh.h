#pragma once
// The one surface type of the system: an indexed triangle list with per-vertex sorted face
// lists, per-face normals, a lazily applied placement matrix, a bounding box in placed
// coordinates and a colour.
//
// Filling: InsertVertex + faces.push_back({a, b, c}) (or AddFace), then
// CDUpdateVertexFaceList() and CalcMinMax().
#include <string>
#include <vector>

#include "TriMesh/Face3.h"
#include "TriMesh/IndexList.h"
#include "TriMesh/Vertex.h"
#include "geometry/Vec.h"

class CTriangleMesh {
 public:
  std::vector<CVertex> vertices;
  std::vector<CVec3> faceNormals;  // one per face once CalcMinMax/CalcFaceNormals ran
  std::vector<CFace3> faces;
  CVec3 triDirection;  // projection direction of ReTriangulate
  float color[4] = {0.9f, 0.9f, 0.9f, 1.0f};
  double matrix[16];   // placement, column-major; maps pos to placed coordinates
  CVec3 bbMin, bbMax;  // box of the placed vertices
  int nSelectedVertices = 0;
  int nSelectedFaces = 0;
  std::string name;

  // Called with false at the start and true at the end of CalcMinMax, so that a view can
  // stop painting a half-updated mesh. A no-op until the view installs it.
  static void (*paintEnabledHook)(bool enabled);

  CTriangleMesh();

  // --- Construction and filling ---
  int InsertVertex(double x, double y, double z);
  int InsertVertex(CVec3 p);
  // Appends a face (flags 0) without touching the face lists; returns its index.
  int AddFace(int a, int b, int c) {
    faces.emplace_back(a, b, c);
    return static_cast<int>(faces.size()) - 1;
  }
  void Reserve(size_t nVertices, size_t nFaces);
  // Empties vertices, faces and normals; keeps matrix, colour and name.
  void Clear();
  int VertexCount() const { return static_cast<int>(vertices.size()); }
  int FaceCount() const { return static_cast<int>(faces.size()); }
  void CDUpdateVertexFaceList();
  // Appends other's vertices (placed by other's matrix) and faces (flags cleared). Face lists
  // of the new vertices, normals and box are left stale.
  void Merge(const CTriangleMesh* other);
  void Merge(const CTriangleMesh& other) { Merge(&other); }

  // --- Placement and measurement ---
  void IdentityMatrix();
  CVec3 TransVertex(const CVec3& p) const {
    const double* m = matrix;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  CVec3 RotateVertex(const CVec3& p) const {
    const double* m = matrix;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
            m[2] * p.x + m[6] * p.y + m[10] * p.z};
  }
  // Exact for rotation-and-translation matrices: R^T (p - t).
  CVec3 InvTransVertex(const CVec3& p) const {
    const double* m = matrix;
    const CVec3 q(p.x - m[12], p.y - m[13], p.z - m[14]);
    return {m[0] * q.x + m[1] * q.y + m[2] * q.z, m[4] * q.x + m[5] * q.y + m[6] * q.z,
            m[8] * q.x + m[9] * q.y + m[10] * q.z};
  }
  void Move(const CVec3& d);
  // Rotates about the world X, then Y, then Z axis by the angles in degrees.
  void Rotate(const CVec3& angles);
  void ApplyTransformation();
  // Box and face normals.
  void CalcMinMax();
  // The same without the paint hook: for a mesh that no view shows yet, which may be made
  // on any thread.
  void CalcBounds();
  void CalcFaceNormals();
  // Unit normal from the stored positions; the zero vector for a face without area.
  CVec3 Normal(int f) const;
  // True when the face has no area (n is then zero).
  bool Normal(int f, CVec3& n) const;

  // --- Editing ---
  void ReverseNormals();
  // Moves the last face into f's place.
  void DeleteFace(int f);
  // Removes every vertex no face uses; true when any was removed.
  bool DeleteFreeVertex();
  void SwapVertex(int i, int j);
  void SwapFace(int i, int j);
  // Removes faces with a short edge and dangling faces, then free vertices. Needs current
  // face lists. Returns the number of faces removed for a short edge.
  int FilterFaces();
  // Delaunay triangulation of the vertices seen along triDirection, then FilterFaces and
  // CalcMinMax. True when the triangulation was cancelled or failed (faces unchanged).
  // Defined with the triangulation (Delauney/), which sits above the mesh.
  bool ReTriangulate();

  // --- Cropping support ---
  // Appends the unplaced image of the placed point p; returns its index.
  int crop_NewVertex(CVec3 p);
  // Appends face (a, b, c) with bit 0 of its flags copied from face orig, counts it as
  // selected and enters it into the corners' face lists.
  void crop_NewFace(int a, int b, int c, int orig);
  // Merges every vertex from start on with later vertices at the same position (1e-6 per
  // axis) and removes the merged ones.
  void RemoveDoubleVertices(int start);
  // Splits faces along the plane through P with unit normal N and marks those on the far
  // side. Defined with the cropping code.
  void crop_ToPlane(CVec3& P, CVec3& N);
};
