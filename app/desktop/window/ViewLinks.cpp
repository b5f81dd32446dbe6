#include "app/desktop/window/ViewLinks.h"

#include <QWidget>

#include "app/desktop/view/ViewWidget.h"

#if __has_include("view/View.h")
#include "view/View.h"
#define VORN_HAS_VIEW_RECORD 1
#else
#define VORN_HAS_VIEW_RECORD 0
#endif

void view_StartState() {
#if VORN_HAS_VIEW_RECORD
  View.reserved310 = 0;
  View.renderMode = VIEW_RENDER_SURFACES;
  View.perspective = 0;
#endif
  View_AlongVector(CVec3(-1.0, -1.0, 1.0));
  View_Redraw();
}

void view_ActivateWindow(QWidget* mainWindow) {
#if VORN_HAS_VIEW_RECORD
  if (View.windowState == 2 && !mainWindow->isMaximized()) {
    mainWindow->showMaximized();
    View_Redraw();
  }
#else
  (void)mainWindow;
#endif
}

#if VORN_HAS_VIEW_RECORD
bool view_ShowGrid() { return View.showGrid != 0; }
void view_ToggleGrid() { View.showGrid = View.showGrid ? 0 : 1; }
bool view_ShowPathPoints() { return View.showPathPoints != 0; }
void view_TogglePathPoints() { View.showPathPoints = View.showPathPoints ? 0 : 1; }
bool view_RenderSurfaces() { return View.renderMode == VIEW_RENDER_SURFACES; }
void view_ToggleRender() {
  View.renderMode = View.renderMode == VIEW_RENDER_SURFACES ? 0 : VIEW_RENDER_SURFACES;
}
#else
// Until the view state record is there the switches live here.
namespace {
bool g_grid = false, g_points = false, g_render = true;
}
bool view_ShowGrid() { return g_grid; }
void view_ToggleGrid() { g_grid = !g_grid; }
bool view_ShowPathPoints() { return g_points; }
void view_TogglePathPoints() { g_points = !g_points; }
bool view_RenderSurfaces() { return g_render; }
void view_ToggleRender() { g_render = !g_render; }
#endif
