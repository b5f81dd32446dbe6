/*
 * Thin accessors over the global View state record. They reset it to the start view, maximise the
 * window when it is marked as maximised, and read or flip the grid, path point and surface
 * rendering switches.
 */
#include "app/desktop/window/ViewLinks.h"

#include <QWidget>

#include "app/desktop/view/ViewWidget.h"

#include "view/View.h"

void view_StartState() {
  View.reserved310 = 0;
  View.renderMode = VIEW_RENDER_SURFACES;
  View.perspective = 0;
  View_AlongVector(CVec3(-1.0, -1.0, 1.0));
  View_Redraw();
}

void view_ActivateWindow(QWidget* mainWindow) {
  // The window is maximised and the view redrawn only if it is not maximised already.
  if (View.windowState == 2 && !mainWindow->isMaximized()) {
    mainWindow->showMaximized();
    View_Redraw();
  }
}

bool view_ShowGrid() { return View.showGrid != 0; }
void view_ToggleGrid() { View.showGrid = View.showGrid ? 0 : 1; }
bool view_ShowPathPoints() { return View.showPathPoints != 0; }
void view_TogglePathPoints() { View.showPathPoints = View.showPathPoints ? 0 : 1; }
bool view_RenderSurfaces() { return View.renderMode == VIEW_RENDER_SURFACES; }
void view_ToggleRender() {
  // Toggling off sets render mode 0. Any mode other than VIEW_RENDER_SURFACES reads as off, and
  // the next toggle turns surfaces back on.
  View.renderMode = View.renderMode == VIEW_RENDER_SURFACES ? 0 : VIEW_RENDER_SURFACES;
}
