#include "model/MeshBuild.h"

#include <memory>
#include <vector>

namespace {

// Enough for the twelve meshes of one model.
constexpr size_t kMaxSpares = 12;

std::vector<std::unique_ptr<CTriangleMesh>>& Spares() {
  thread_local std::vector<std::unique_ptr<CTriangleMesh>> spares;
  return spares;
}

}  // namespace

CTriangleMesh* mb_NewMesh() {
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
