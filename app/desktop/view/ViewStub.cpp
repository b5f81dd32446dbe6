// Placeholder bodies until the GL view lands; they keep the window buildable.
#include <QOpenGLFunctions>

#include "app/desktop/view/JunctionSketch.h"
#include "app/desktop/view/ViewWidget.h"

namespace {
// The view that View_Init registered; View_Redraw asks it to repaint, and it stays null until
// View_Init runs.
ViewWidget* g_view = nullptr;
}

ViewWidget::ViewWidget(QWidget* parent) : QOpenGLWidget(parent) {}
void ViewWidget::initializeGL() {}
void ViewWidget::paintGL() {
  auto* f = context()->functions();
  // Each paint clears colour and depth to one fixed opaque colour and draws nothing else.
  f->glClearColor(49 / 255.f, 191 / 255.f, 67 / 255.f, 1.f);
  f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void View_SetScene(const VIEW_SCENE&) {}
// Only remembers the view and always returns 0.
int View_Init(QWidget*, ViewWidget* view) {
  g_view = view;
  return 0;
}
bool View_Term() { return false; }
void View_Redraw() {
  if (g_view) g_view->update();
}
void View_ZoomAll(const CVec3&, const CVec3&) {}
void View_AlongVector(const CVec3&) {}
void View_AlongAxis(int) {}
bool View_GetColor(double&, double&, double&) { return false; }

bool DrawCompass(QImage&, const BASE&, const QColor&) { return false; }
