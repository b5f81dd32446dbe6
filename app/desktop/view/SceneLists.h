#pragma once
// The meshes and tool paths of the scene kept in vertex buffers of one GL context, so a
// redraw of a big model sends one draw call per mesh instead of every triangle again.
//
// Buffers follow the data: a mesh is packed again after it was rebuilt (View_MeshesChanged,
// or a changed size or storage), a path when its points change; buffers of data no longer
// drawn are deleted after a paint. In coarse mode (while the view moves) big meshes and paths
// are drawn from a thinned stand-in, made once per change of the data.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/Crv.h"
#include "geometry/Vec.h"

class CTriangleMesh;

// Meshes up to this many faces and paths up to this many points are drawn whole in coarse
// mode too; bigger ones are thinned to an eighth, but not below these counts.
inline constexpr size_t kCoarseMeshFaces = 3000;
inline constexpr size_t kCoarsePathPoints = 4000;

class SCENE_LISTS {
 public:
  SCENE_LISTS() = default;
  SCENE_LISTS(const SCENE_LISTS&) = delete;
  SCENE_LISTS& operator=(const SCENE_LISTS&) = delete;
  // Draws (first packing, when needed) the mesh's faces, placed by the current matrix.
  void CallMesh(const CTriangleMesh& mesh);
  // Draws (first packing) the lines of a tool path as DrawToolPath draws them.
  void CallPath(const std::vector<DCRV3>& path, double safeZ);
  // Coarse mode: the stand-ins of big meshes and paths instead of the whole data.
  void SetCoarse(bool coarse) { coarse_ = coarse; }
  bool Coarse() const { return coarse_; }
  void BeginPaint();
  // Deletes the buffers not used since BeginPaint.
  void EndPaint();
  // Deletes every buffer (the context must be current).
  void Release();
  // Full-detail mesh buffers packed so far (a stand-in does not count).
  int MeshListsCompiled() const { return meshCompiles_; }
  // Triangles and line segments sent by the paints since BeginPaint.
  size_t Primitives() const { return primitives_; }

  struct BUFFER {
    unsigned id[2] = {0, 0};  // vertices, indices
    int vertices = 0, indices = 0;
    uint64_t key = 0;
  };

 private:
  struct ENTRY {
    BUFFER full, coarse;
    bool used = false;
  };
  std::unordered_map<const void*, ENTRY> meshes_, paths_;
  int meshCompiles_ = 0;
  size_t primitives_ = 0;
  bool coarse_ = false;
};

// The normal of face f: the stored one once CalcMinMax ran, else computed.
CVec3 View_FaceNormal(const CTriangleMesh& m, size_t f);
// Marks every mesh buffer stale (meshes were rebuilt in place).
void View_MeshesChanged();
// The line vertices of DrawToolPath for `path`: per vertex the colour (3 floats) and the
// position (3 floats), two vertices a segment.
void View_PathVertices(const std::vector<DCRV3>& path, double safeZ, std::vector<float>& out);
