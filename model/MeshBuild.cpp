/*
 * Keeps a per-thread pool of released meshes so that their array capacity serves the next mesh.
 * mb_Release parks a mesh in the pool and deletes it once twelve are kept. mb_NewMesh first hands
 * out a mesh given by mb_Provide; otherwise it makes a fresh mesh that takes over a pooled mesh's
 * emptied arrays.
 */
#include "model/MeshBuild.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// Enough for the twelve meshes of one model.
constexpr size_t kMaxSpares = 12;

std::vector<std::unique_ptr<CTriangleMesh>>& Spares() {
  thread_local std::vector<std::unique_ptr<CTriangleMesh>> spares;
  return spares;
}

thread_local CTriangleMesh* t_provided = nullptr;

}  // namespace

CTriangleMesh* mb_NewMesh() {
  // A provided mesh is handed out only once; the next call falls back to a new mesh.
  if (t_provided) return std::exchange(t_provided, nullptr);
  auto* mesh = new CTriangleMesh();
  auto& spares = Spares();
  if (!spares.empty()) {
    // Only the arrays move over; every other field keeps the constructor's value.
    std::unique_ptr<CTriangleMesh> old = std::move(spares.back());
    spares.pop_back();
    mesh->vertices.swap(old->vertices);
    mesh->faces.swap(old->faces);
    mesh->faceNormals.swap(old->faceNormals);
    mesh->vertices.clear();
    mesh->faces.clear();
    mesh->faceNormals.clear();
  }
  return mesh;
}

CTriangleMesh* mb_Release(CTriangleMesh* mesh) {
  if (mesh == nullptr) return nullptr;
  auto& spares = Spares();
  if (spares.size() < kMaxSpares)
    spares.emplace_back(mesh);
  else
    delete mesh;
  return nullptr;
}

void mb_DropSpares() { Spares().clear(); }

void mb_Provide(CTriangleMesh* mesh) { t_provided = mesh; }

CTriangleMesh* mb_Unprovided() { return std::exchange(t_provided, nullptr); }
