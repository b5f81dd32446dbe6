/*
 * Draws the 3D scene with fixed-function OpenGL into whatever context is current. View_DrawScene
 * clears, paints the gradient and axis glyph, clips below the floor, and draws the simulated
 * stock, one model-and-paths pass per layer copy (DrawModelAndPaths), the wire-contour points and
 * the grid. Meshes and paths go through SCENE_LISTS, which for a path calls back into
 * View_PathVertices: while g_lineBatch is set, DrawToolPath and PathLineTo append segment ends to
 * a float vector instead of issuing GL. The tool-path pen (g_pen, g_penFirst) is shared file
 * state, and most colours and switches come from the global View.
 */
#include "app/desktop/view/SceneDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/view/CoorSys.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "geometry/Polyline.h"
#include "model/PrebenchModel.h"
#include "view/Camera.h"
#include "view/ThemeColors.h"
#include "view/View.h"

namespace {
// The surface polygon offset set by View_SetupGL and put back by View_DrawTransperantBox, which
// raises it to 4x and 16x while it draws.
constexpr float kSurfaceOffsetFactor = 1.0f, kSurfaceOffsetUnits = 1.0f;
}  // namespace

namespace {

// The tool-path pen.
double g_pen[3] = {0, 0, 0};
// Set by DrawToolPath so the first PathLineTo of a path only places the pen and emits no segment.
bool g_penFirst = true;
// While a path's buffer is packed the segments go there instead of to GL.
std::vector<float>* g_lineBatch = nullptr;

// Only the first three entries are read, so alpha becomes 1.
void Color3(const double* c) { glColor3d(c[0], c[1], c[2]); }

// Bit 1 of face.flags marks a selected face. Each face gets one normal from View_FaceNormal, which
// is the stored normal when faceNormals has an entry for it and the computed one otherwise.
void EmitFaces(const CTriangleMesh& m, bool selectedOnly) {
  glBegin(GL_TRIANGLES);
  for (size_t f = 0; f < m.faces.size(); ++f) {
    const CFace3& face = m.faces[f];
    if (selectedOnly && !(face.flags & 1)) continue;
    const CVec3 n = View_FaceNormal(m, f);
    glNormal3d(n.x, n.y, n.z);
    for (int k = 0; k < 3; ++k) {
      const CVec3& p = m.vertices[face.v[k]].pos;
      glVertex3d(p.x, p.y, p.z);
    }
  }
  glEnd();
}

// Both DrawMesh overloads call this before the mesh itself. Culling is off so a selected face
// shows from either side, and the mesh matrix stays inside the push/pop.
void DrawSelectedFaces(const CTriangleMesh& m) {
  glPushMatrix();
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMultMatrixd(m.matrix);
  Color3(View.selectColor);
  EmitFaces(m, true);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glPopMatrix();
}

// DirectMode drawing around `faces`, which sends the triangles (immediately or by list).
template <typename F>
void DirectModeDraw(const CTriangleMesh& m, F faces) {
  // Ends with culling on, blending and lighting off and fill mode, which is the state View_SetupGL
  // leaves. The colour comes from mesh.color with alpha, and GL_COLOR_MATERIAL turns it into
  // ambient and diffuse.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPushMatrix();
  // Opaque meshes show both sides; translucent ones only their front.
  if (m.color[3] == 1.0f) glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(m.color[0], m.color[1], m.color[2], m.color[3]);
  glMultMatrixd(m.matrix);
  glEnable(GL_LIGHTING);
  faces();
  glDisable(GL_LIGHTING);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glPopMatrix();
}

void DrawPathPoints(const std::vector<DCRV3>& path) {
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  Color3(View.pointColor);
  glPointSize(3.0f);
  glBegin(GL_POINTS);
  for (const DCRV3& p : path) glVertex3d(p.x, p.y, p.z);
  glEnd();
  glPointSize(1.0f);
  glEnable(GL_LIGHTING);
}

// An empty path draws nothing. Otherwise CallPath reuses or rebuilds a buffer keyed by the points,
// safeZ and the path colours.
void DrawPath(const VIEW_SCENE&, SCENE_LISTS& lists, const std::vector<DCRV3>& path, double safeZ) {
  if (path.empty()) return;
  lists.CallPath(path, safeZ);
  if (View.showPathPoints) DrawPathPoints(path);
}

// The cylinder is drawn only together with a surface, while channel meshes are drawn whenever they
// exist.
void DrawBase(SCENE_LISTS& lists, const BASE& b) {
  if (b.surface) {
    DrawMesh(lists, *b.surface);
    if (b.cylinder) DrawMesh(lists, *b.cylinder);
  }
  for (const CHANNEL& ch : b.channel)
    if (ch.mesh) DrawMesh(lists, *ch.mesh);
}

}  // namespace

// Installed only when no hook is set yet. Each enable bumps the mesh generation, so every CallMesh
// key changes and the meshes are repacked on the next paint.
void View_WatchMeshes() {
  if (!CTriangleMesh::paintEnabledHook)
    CTriangleMesh::paintEnabledHook = [](bool enabled) {
      if (enabled) View_MeshesChanged();
    };
}

// While g_lineBatch points at `out`, each PathLineTo appends 12 floats instead of drawing. The
// pointer is cleared again so later DrawToolPath calls draw directly.
void View_PathVertices(const std::vector<DCRV3>& path, double safeZ, std::vector<float>& out) {
  out.clear();
  g_lineBatch = &out;
  DrawToolPath(path, safeZ);
  g_lineBatch = nullptr;
}

void View_SetupGL() {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // Filled faces sit a little deeper than their lines: tool paths, edges and the grid drawn
  // on a surface win the depth test instead of flickering through it.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(kSurfaceOffsetFactor, kSurfaceOffsetUnits);
  glClearColor(
      static_cast<float>(View.backgroundColor[0]), static_cast<float>(View.backgroundColor[1]),
      static_cast<float>(View.backgroundColor[2]), static_cast<float>(View.backgroundColor[3]));
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[] = {0.6f, 0.6f, 0.6f, 1.0f},
                specular[] = {0.1f, 0.1f, 0.1f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
  // Given under the identity model-view: the light sits behind the eye and turns with it.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat position[] = {0.0f, 0.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  const GLfloat modelAmbient[] = {0.05f, 0.05f, 0.05f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // The shade model also decides how CallMesh packs faces (flat or smooth), and it is part of the
  // mesh key.
  glShadeModel(static_cast<GLenum>(View.shadeModel));
}

void View_LoadMatrices() {
  glViewport(View.viewport[0], View.viewport[1], View.viewport[2], View.viewport[3]);
  double m[16];
  glMatrixMode(GL_PROJECTION);
  std::memcpy(m, View.projection, sizeof m);
  glLoadMatrixd(m);
  glMatrixMode(GL_MODELVIEW);
  std::memcpy(m, View.modelview, sizeof m);
  glLoadMatrixd(m);
}

void View_Clear() {
  // The background may have changed in the settings since the context was made.
  glClearColor(
      static_cast<float>(View.backgroundColor[0]), static_cast<float>(View.backgroundColor[1]),
      static_cast<float>(View.backgroundColor[2]), static_cast<float>(View.backgroundColor[3]));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The bottom colour sits at clip y = -1 and the top colour at +1, and smooth shading blends
// between them. The attribute push/pop restores every switch changed here.
void View_DrawBackground() {
  BACKGROUND_GRADIENT g;
  if (!theme_BackgroundGradient(View, g)) return;
  // One quad over the whole view in clip coordinates, coloured per corner, under everything:
  // no depth test (so no depth written either), no light, no clipping, smooth shading.
  glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_CLIP_PLANE0);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glColor3d(g.bottom[0], g.bottom[1], g.bottom[2]);
  glVertex2d(-1.0, -1.0);
  glVertex2d(1.0, -1.0);
  glColor3d(g.top[0], g.top[1], g.top[2]);
  glVertex2d(1.0, 1.0);
  glVertex2d(-1.0, 1.0);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

// For example, radius 100 and layer 2 give 2 * (200 + 152.4) = 704.8 mm.
double View_LayerOffset(double radius, size_t layer) {
  // Side by side along Y, six inches apart.
  return static_cast<double>(layer) * (2.0 * radius + 152.4);
}

// A 2-inch (50.8 mm) margin around the radius: radius 100 gives 150.8.
double View_StockHalfWidth(double radius) { return radius + 50.8; }

// widen skips any box whose min exceeds its max, or whose coordinates fail the comparison (NaN).
// The first box it accepts sets min and max, and later ones only extend them.
bool View_SceneBox(const VIEW_SCENE& scene, CVec3& min, CVec3& max) {
  bool any = false;
  const auto widen = [&](const CVec3& lo, const CVec3& hi) {
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return;
    if (!any) {
      min = lo, max = hi;
      any = true;
      return;
    }
    min = CVec3(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
    max = CVec3(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
  };
  if (scene.model && scene.model->base.surface) {
    const BASE& b = scene.model->base;
    const CMillingResults* results = scene.results;
    // One copy per layer path, or one copy when there are no layers.
    const size_t copies =
        results && !results->layerPaths.empty() ? results->layerPaths.size() : size_t{1};
    const bool paths = results && !results->calculating && results->HasPaths();
    // The part, its stock box and, with tool paths, the rapid moves at the safety height;
    // the apex marker stands 50 mm above the outlet channel.
    double top = std::max({CVec3(b.max).z, b.blockThickness, 0.0});
    if (paths) top = std::max(top, b.blockThickness + cnc.safetyHeight);
    // Only the single-copy scene has the apex marker, which matches the !layered branch of
    // DrawModelAndPaths.
    if (copies == 1 && b.channel[0].mesh) top = std::max(top, b.channel[0].mesh->bbMax.z + 50.0);
    const double e = View_StockHalfWidth(b.radius);
    // Each copy is shifted along Y only. With radius 100, b.min.y = -80 and layer 0, the low Y is
    // min(-150.8, -80) = -150.8, and the floor is min(0, b.min.z).
    for (size_t i = 0; i < copies; ++i) {
      const double y = View_LayerOffset(b.radius, i);
      widen(CVec3(std::min(-e, CVec3(b.min).x), y + std::min(-e, CVec3(b.min).y),
                  std::min(0.0, CVec3(b.min).z)),
            CVec3(std::max(e, CVec3(b.max).x), y + std::max(e, CVec3(b.max).y), top));
    }
  }
  // The simulation is a pointer to a pointer, and both levels must be non-null.
  if (scene.simulation && *scene.simulation)
    widen((*scene.simulation)->bbMin, (*scene.simulation)->bbMax);
  if (scene.wireContour)
    for (const DCRV3& p : *scene.wireContour) widen(CVec3(p.x, p.y, p.z), CVec3(p.x, p.y, p.z));
  return any;
}

void View_DrawScene(const VIEW_SCENE& scene, SCENE_LISTS& lists, int originPx, int originPy) {
  lists.BeginPaint();
  View_Clear();
  View_DrawBackground();
  View_DrawOrigo(originPx, originPy);
  // The plane keeps z + 0.01 >= 0, so anything more than 0.01 mm below the floor is hidden until
  // the plane is disabled at the end.
  const GLdouble plane[] = {0.0, 0.0, 1.0, 0.01};
  glClipPlane(GL_CLIP_PLANE0, plane);
  glEnable(GL_CLIP_PLANE0);
  if (scene.simulation && *scene.simulation) {
    const int32_t mode = View.renderMode;
    View.renderMode = VIEW_RENDER_SURFACES;
    // The deviation meshes replace the stock only when they were computed for this very simulation
    // mesh (the same pointer) and there is at least one.
    if (scene.deviation && scene.deviationOf && *scene.deviationOf == *scene.simulation &&
        !scene.deviation->empty()) {
      for (const auto& m : *scene.deviation) DrawMesh(lists, *m);
    } else {
      DrawMesh(lists, **scene.simulation);
    }
    View.renderMode = mode;
  }
  const CMillingResults* results = scene.results;
  // Without layers there is one pass at offset 0 with layer -1, which draws the whole-part paths.
  // Layer copies need the model for the radius.
  if (!results || results->layerPaths.empty()) {
    DrawModelAndPaths(scene, lists, 0.0, -1);
  } else if (scene.model) {
    const double radius = scene.model->base.radius;
    for (size_t i = 0; i < results->layerPaths.size(); ++i)
      DrawModelAndPaths(scene, lists, View_LayerOffset(radius, i), static_cast<int>(i));
  }
  if (scene.wireContour && !scene.wireContour->empty()) {
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    for (const DCRV3& p : *scene.wireContour) glVertex3d(p.x, p.y, p.z);
    glEnd();
    glPointSize(1.0f);
  }
  if (View.showGrid) View_DrawGrid();
  // Cleared here so the redraw just done counts as having served the request.
  View.redrawPending = 0;
  glDisable(GL_CLIP_PLANE0);
  // Buffers of meshes and paths not drawn since BeginPaint are deleted here.
  lists.EndPaint();
}

// Layer -1 draws the single part with its main and perimeter paths, and layer i >= 0 draws layer i
// of the split part. Everything is shifted by yOffset inside the matrix push.
void DrawModelAndPaths(const VIEW_SCENE& scene, SCENE_LISTS& lists, double yOffset, int layer) {
  if (!scene.model) return;
  const BASE& b = scene.model->base;
  const CMillingResults* results = scene.results;
  const bool layered = results && !results->layerPaths.empty();
  glPushMatrix();
  glTranslated(0.0, yOffset, 0.0);
  if (View.renderMode == VIEW_RENDER_SURFACES) {
    if (!layered) {
      if (b.surface && b.channel[0].mesh) {
        // A dashed vertical marker at x = radius * apexPosition that runs from the floor to 50 mm
        // above the outlet channel's top (stipple factor 3).
        const double x = b.radius * b.apexPosition;
        const double z = b.channel[0].mesh->bbMax.z + 50.0;
        glDisable(GL_LIGHTING);
        glLineStipple(3, 0x0C0F);
        glEnable(GL_LINE_STIPPLE);
        Color3(View.markerColor);
        glBegin(GL_LINES);
        glVertex3d(x, 0.0, 0.0);
        glVertex3d(x, 0.0, z);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        glEnable(GL_LIGHTING);
      }
      DrawBase(lists, b);
    } else if (layer >= 0 && static_cast<size_t>(layer) < results->layerBases.size()) {
      DrawBase(lists, results->layerBases[layer]);
    }
  }
  double top = b.blockThickness;
  // No paths are drawn while results are being calculated.
  if (results && !results->calculating) {
    if (layer < 0) {
      const double safeZ = b.blockThickness + cnc.safetyHeight;
      if (b.millPerimeter) DrawPath(scene, lists, results->perimeterPath, safeZ);
      DrawPath(scene, lists, results->mainPath, safeZ);
      if (b.millPerimeter) DrawPath(scene, lists, results->perimeterLastPath, safeZ);
    } else {
      const size_t i = static_cast<size_t>(layer);
      // A layer without a recorded thickness falls back to the block thickness, and the safe
      // height sits cnc.safetyHeight above it.
      const double thickness =
          i < results->layerThickness.size() ? results->layerThickness[i] : b.blockThickness;
      const double safeZ = thickness + cnc.safetyHeight;
      if (b.millPerimeter) {
        if (i < results->perimeterLayerPaths.size())
          DrawPath(scene, lists, results->perimeterLayerPaths[i], safeZ);
        if (i < results->perimeterLastLayerPaths.size())
          DrawPath(scene, lists, results->perimeterLastLayerPaths[i], safeZ);
      }
      DrawPath(scene, lists, results->layerPaths[i], safeZ);
    }
  }
  if (layer >= 0 && results && static_cast<size_t>(layer) < results->layerThickness.size())
    top = results->layerThickness[layer];
  const double e = View_StockHalfWidth(b.radius);
  // 0xFF sets all six face bits and 0x40, so every face and the four vertical edges are drawn. The
  // box reaches 0.01 mm past the floor and the top.
  View_DrawTransperantBox({-e, -e, -0.01}, {e, e, top + 0.01}, View.blockColor,
                          static_cast<char>(0xFF));
  glPopMatrix();
}

// Each segment takes the rapid or feed colour from the end it moves to. The pen advances in both
// modes.
void PathLineTo(bool rapid, double x, double y, double z) {
  if (g_penFirst) {
    g_pen[0] = x, g_pen[1] = y, g_pen[2] = z;
    g_penFirst = false;
    return;
  }
  const double* c = rapid ? View.rapidColor : View.feedColor;
  if (g_lineBatch) {
    const float r = static_cast<float>(c[0]), g = static_cast<float>(c[1]),
                b = static_cast<float>(c[2]);
    // The layout is colour and position for the start, then colour and position for the end, which
    // is the 12-float record that PackLines reads.
    g_lineBatch->insert(g_lineBatch->end(),
                        {r, g, b, static_cast<float>(g_pen[0]), static_cast<float>(g_pen[1]),
                         static_cast<float>(g_pen[2]), r, g, b, static_cast<float>(x),
                         static_cast<float>(y), static_cast<float>(z)});
  } else {
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    Color3(c);
    glVertex3d(g_pen[0], g_pen[1], g_pen[2]);
    glVertex3d(x, y, z);
    glEnd();
    glEnable(GL_LIGHTING);
  }
  g_pen[0] = x, g_pen[1] = y, g_pen[2] = z;
}

// div_Subcrv hands back a new[] array that is freed below. Each sub-curve gives a rapid up from
// the previous end to safeZ, a rapid across to its start, a feed plunge, feeds along its points
// and a rapid retract.
void DrawToolPath(const std::vector<DCRV3>& path, double safeZ) {
  if (path.empty()) return;
  g_penFirst = true;
  if (!g_lineBatch) glPushMatrix();
  int n = 0;
  int* starts = div_Subcrv(path, n);
  // starts holds the n sub-curve starts and then the point count.
  for (int i = 0; i < n; ++i) {
    const DCRV3& s = path[starts[i]];
    const DCRV3& e = path[starts[i + 1] - 1];
    // For example, starts {0, 3, 5} with n = 2: sub-curve 0 runs over points 0..2 from path[0],
    // and sub-curve 1 rises from path[2] and runs over points 3..4.
    const DCRV3& p = i == 0 ? path.front() : path[starts[i] - 1];
    PathLineTo(true, p.x, p.y, safeZ);
    PathLineTo(true, s.x, s.y, safeZ);
    PathLineTo(false, s.x, s.y, s.z);
    for (int k = starts[i]; k < starts[i + 1]; ++k)
      PathLineTo(false, path[k].x, path[k].y, path[k].z);
    PathLineTo(true, e.x, e.y, safeZ);
  }
  delete[] starts;
  // Only direct drawing pushes the matrix and draws points. In batch mode DrawPath draws the
  // points itself.
  if (!g_lineBatch) {
    glPopMatrix();
    if (View.showPathPoints) DrawPathPoints(path);
  }
}

void DrawMesh(const CTriangleMesh& mesh) {
  if (mesh.nSelectedFaces > 0) DrawSelectedFaces(mesh);
  DirectModeDraw(mesh, [&] { EmitFaces(mesh, false); });
}

void DrawMesh(SCENE_LISTS& lists, const CTriangleMesh& mesh) {
  if (mesh.nSelectedFaces > 0) DrawSelectedFaces(mesh);
  DirectModeDraw(mesh, [&] { lists.CallMesh(mesh); });
}

// E is twice the depth range. With E = 1000 and a step of 10, the loops draw 100 lines on the
// positive side (1000 is included) and 99 on the negative side (-1000 is excluded). The axes at 0
// come last, cyan along X and magenta along Y.
void View_DrawGrid() {
  const double E = 2.0 * (View.zFar - View.zNear);
  glPushMatrix();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glColor4d(View.gridColor[0], View.gridColor[1], View.gridColor[2], View.gridColor[3]);
  // Lines at the positive multiples up to E and the negative ones short of -E. A spacing so
  // fine that one side would take more than kMaxGridLines lines (a view file or theme from
  // elsewhere may hold any number) draws no lines at all rather than keeping the paint busy.
  constexpr double kMaxGridLines = 100000.0;
  const auto lines = [E](double step, bool alongX) {
    // The negated tests also reject NaN, and the line cap keeps the int counter k well below
    // overflow.
    if (!(step > 0.0) || !(E > 0.0) || !(E / step <= kMaxGridLines)) return;
    glBegin(GL_LINES);
    const auto line = [&](double c) {
      if (alongX) {
        glVertex3d(-E, c, 0.0);
        glVertex3d(E, c, 0.0);
      } else {
        glVertex3d(c, -E, 0.0);
        glVertex3d(c, E, 0.0);
      }
    };
    for (int k = 1; k * step <= E; ++k) line(k * step);
    for (int k = 1; - k * step > -E; ++k) line(-k * step);
    glEnd();
  };
  glLineWidth(2.0f);
  lines(View.gridMajor, true);
  glLineWidth(1.0f);
  lines(View.gridMinor, true);
  glLineWidth(2.0f);
  lines(View.gridMajor, false);
  glLineWidth(1.0f);
  lines(View.gridMinor, false);
  glBegin(GL_LINES);
  glColor3d(0.0, 1.0, 1.0);
  glVertex3d(-E, 0.0, 0.0);
  glVertex3d(E, 0.0, 0.0);
  glColor3d(1.0, 0.0, 1.0);
  glVertex3d(0.0, -E, 0.0);
  glVertex3d(0.0, E, 0.0);
  glEnd();
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glPopMatrix();
}

void View_DrawOrigo(int px, int py) {
  CCoorSys glyph;
  // The glyph is 50 pixels long in world units, centred at depth 0.5 under the given pixel.
  glyph.length = 50.0 * View_PixelsToWorld(View, 1.0);
  // py counts from the bottom; the un-projection takes rows from the top.
  View_UnProject(View, px, py, 0.5, glyph.origin);
  glyph.Make();
  glyph.Draw();
  glyph.Free();
}

// Depth writes stay off so things behind the translucent faces still draw. GL_LEQUAL lets each
// face's opaque outline pass over its own fill. Depth function and offset go back to GL_LESS and
// the surface offset at the end.
void View_DrawTransperantBox(const CVec3& min, const CVec3& max, const double* rgba, char faces) {
  glPushMatrix();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDepthFunc(GL_LEQUAL);
  // The block's faces lie within 0.01 mm of the part's flat top and bottom: pushed further
  // back, they never stripe the part's faces.
  glPolygonOffset(4.0f * kSurfaceOffsetFactor, 16.0f * kSurfaceOffsetUnits);
  const double x0 = min.x, y0 = min.y, z0 = min.z, x1 = max.x, y1 = max.y, z1 = max.z;
  const double quads[6][4][3] = {
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // 0x04 y = min
      {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},  // 0x08 y = max
      {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},  // 0x01 x = min
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},  // 0x02 x = max
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // 0x20 top
      {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},  // 0x10 bottom
  };
  // The bit for each row of quads: 0x01/0x02 are x min/max, 0x04/0x08 are y min/max, 0x10 is the
  // bottom and 0x20 the top.
  const int bits[6] = {0x04, 0x08, 0x01, 0x02, 0x20, 0x10};
  // The char goes to unsigned so that a value like static_cast<char>(0xFF) keeps all eight bits.
  const unsigned char mask = static_cast<unsigned char>(faces);
  for (int f = 0; f < 6; ++f) {
    if (!(mask & bits[f])) continue;
    glColor4d(rgba[0], rgba[1], rgba[2], rgba[3]);
    glBegin(GL_POLYGON);
    for (const auto& p : quads[f]) glVertex3dv(p);
    glEnd();
    glColor4d(rgba[0], rgba[1], rgba[2], 1.0);
    glBegin(GL_LINE_LOOP);
    for (const auto& p : quads[f]) glVertex3dv(p);
    glEnd();
  }
  // Bit 0x40 adds the four vertical edges in the opaque colour, without any faces.
  if (mask & 0x40) {
    glColor4d(rgba[0], rgba[1], rgba[2], 1.0);
    glBegin(GL_LINES);
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      glVertex3d(x, y, z0);
      glVertex3d(x, y, z1);
    }
    glEnd();
  }
  glDepthFunc(GL_LESS);
  glPolygonOffset(kSurfaceOffsetFactor, kSurfaceOffsetUnits);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glPopMatrix();
}
