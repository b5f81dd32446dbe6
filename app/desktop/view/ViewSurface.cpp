#include "app/desktop/view/ViewSurface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>

#include "app/desktop/view/ViewWidget.h"

ViewSurface::ViewSurface(ViewWidget* owner)
    // The buffer keeps the last picture between paints: a paint that has to skip the scene (a
    // mesh is being rebuilt), or one that only repairs an uncovered area, shows it again.
    : QOpenGLWindow(QOpenGLWindow::PartialUpdateBlit), owner_(owner) {
  // Keyboard focus stays with the main window, so its shortcuts keep working after a click
  // into the view.
  setFlag(Qt::WindowDoesNotAcceptFocus);
}

bool ViewSurface::Current() {
  if (!context() || !context()->makeCurrent(this)) return false;
  // The base class binds the buffer unconditionally, and there is none before the first paint.
  if (HasBuffer()) makeCurrent();
  return true;
}

namespace {

// The base class paints even when it could not make its context (a platform without GL,
// such as the offscreen one): then nothing may be drawn.
bool Drawable(const QOpenGLWindow& w) {
  return w.context() && w.context()->isValid() && QOpenGLContext::currentContext() == w.context();
}

}  // namespace

void ViewSurface::initializeGL() {
  if (Drawable(*this)) owner_->InitializeGL();
}

void ViewSurface::resizeGL(int, int) {
  if (Drawable(*this)) owner_->ResizeGL();
}

void ViewSurface::paintGL() {
  if (Drawable(*this)) owner_->PaintGL();
}

void ViewSurface::exposeEvent(QExposeEvent* e) {
  QOpenGLWindow::exposeEvent(e);
  if (isExposed()) owner_->SurfaceExposed();
}

bool ViewSurface::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      // A click into the view takes the focus, as it does on any widget: an edit being typed
      // in loses it and takes its value.
      if (owner_->focusPolicy() & Qt::ClickFocus) owner_->setFocus(Qt::MouseFocusReason);
      QCoreApplication::sendEvent(owner_, e);
      return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      // The surface covers the widget from (0, 0): positions stay as they are. (Keys never come
      // here: the surface takes no focus.)
      QCoreApplication::sendEvent(owner_, e);
      return true;
    default: return QOpenGLWindow::event(e);
  }
}
