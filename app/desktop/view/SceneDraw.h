#pragma once
// The 3D scene drawn with fixed-function OpenGL into the current context: the axis glyph,
// the simulated stock, the prebench (or its layer copies), the tool paths, the raw block, the
// wire-contour points and the floor grid. The same code draws the window's view and the
// offscreen pictures of the render command.
#include <cstdint>
#include <vector>

#include "app/desktop/view/SceneLists.h"
#include "app/desktop/view/ViewWidget.h"
#include "geometry/Crv.h"
#include "geometry/Vec.h"

class CTriangleMesh;
struct BASE;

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
