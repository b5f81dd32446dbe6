#pragma once
// The 3D scene drawn with fixed-function OpenGL into the current context: the axis glyph,
// the simulated stock, the prebench (or its layer copies), the tool paths, the raw block, the
// wire-contour points and the floor grid. The same code draws the window's view and the
// offscreen pictures of the render command.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/desktop/view/ViewWidget.h"
#include "geometry/Crv.h"
#include "geometry/Vec.h"

class CTriangleMesh;
struct BASE;

// Display lists of the meshes and paths drawn in one GL context, so a redraw of a big model
// sends one call per mesh instead of every triangle again. Lists follow the data: a mesh is
// compiled again after it was rebuilt (View_MeshesChanged, or a changed size or storage),
// a path when its points change; lists of data no longer drawn are deleted after a paint.
class SCENE_LISTS {
 public:
  SCENE_LISTS() = default;
  SCENE_LISTS(const SCENE_LISTS&) = delete;
  SCENE_LISTS& operator=(const SCENE_LISTS&) = delete;
  // Calls (and first compiles, when needed) the list of the mesh's faces.
  void CallMesh(const CTriangleMesh& mesh);
  // Calls (and first compiles) the lines of a tool path as DrawToolPath draws them.
  void CallPath(const std::vector<DCRV3>& path, double safeZ);
  void BeginPaint();
  // Deletes the lists not used since BeginPaint.
  void EndPaint();
  // Deletes every list (the context must be current).
  void Release();
  int MeshListsCompiled() const { return meshCompiles_; }

 private:
  struct ENTRY {
    unsigned list = 0;
    uint64_t key = 0;
    bool used = false;
  };
  std::unordered_map<const void*, ENTRY> meshes_, paths_;
  int meshCompiles_ = 0;
};

// Marks every mesh list stale (meshes were rebuilt in place).
void View_MeshesChanged();
// Makes every finished mesh update (CalcMinMax) mark the lists stale, unless the window's
// view already watches them.
void View_WatchMeshes();

// The lighting, material and depth set-up of a fresh context.
void View_SetupGL();
// Loads viewport, projection and model-view of View into the current context.
void View_LoadMatrices();
// Clears colour and depth.
void View_Clear();
// The gradient background of a theme that has one (theme_BackgroundGradient), drawn over the
// cleared view before the scene; nothing for a plain background.
void View_DrawBackground();

// The scene: clear, glyph at (originPx, originPy) pixels from the bottom left, clip plane,
// stock, model and paths, wire contour, grid. Matrices must be loaded.
void View_DrawScene(const VIEW_SCENE& scene, SCENE_LISTS& lists, int originPx, int originPy);
// Where layer `layer` of a split part is drawn (a shift along Y), and half the width of the
// stock box drawn around the part.
double View_LayerOffset(double radius, size_t layer);
double View_StockHalfWidth(double radius);
// The box around everything View_DrawScene draws: the part or its layer copies with their
// stock boxes and tool paths, the simulated block and the contour preview. false when the
// scene draws nothing.
bool View_SceneBox(const VIEW_SCENE& scene, CVec3& min, CVec3& max);

void DrawModelAndPaths(const VIEW_SCENE& scene, SCENE_LISTS& lists, double yOffset, int layer);
// Draws a path the way the machine moves along it: rapids at safe height between sub-curves.
void DrawToolPath(const std::vector<DCRV3>& path, double safeZ);
void PathLineTo(bool rapid, double x, double y, double z);
// The mesh's selected faces, then the mesh itself (immediate mode without lists).
void DrawMesh(const CTriangleMesh& mesh);
void DrawMesh(SCENE_LISTS& lists, const CTriangleMesh& mesh);
void View_DrawGrid();
void View_DrawOrigo(int px, int py);
void View_DrawTransperantBox(const CVec3& min, const CVec3& max, const double* rgba, char faces);
