#pragma once
// The view's GL picture in a native window of its own, embedded in the view widget. A GL
// widget would make the main window compose every repaint of every widget (a progress step,
// a status text) through GL, which a software renderer does slowly on the main thread; a
// window of its own leaves the rest of the main window to plain raster painting.
#include <QOpenGLWindow>

class ViewWidget;

class ViewSurface : public QOpenGLWindow {
  Q_OBJECT
 public:
  explicit ViewSurface(ViewWidget* owner);
  // Makes the context current, with the picture's buffer bound once the first paint has
  // made it; false without a context.
  bool Current();
  // The buffer exists (the first paint made it).
  bool HasBuffer() const { return defaultFramebufferObject() != 0; }

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void exposeEvent(QExposeEvent* e) override;
  // The mouse and the wheel reach the view widget, which handles them as if sent to it.
  bool event(QEvent* e) override;

 private:
  ViewWidget* owner_;
};
