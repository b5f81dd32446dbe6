#pragma once
// Drawing the scene without a window: a compatibility context (through the window system
// when there is one, else through EGL without any) and a framebuffer object of the
// picture's size, read back into an image.
#include <QImage>
#include <QSize>
#include <memory>
#include <string>

#include "app/desktop/view/ViewWidget.h"

class QOffscreenSurface;
class QOpenGLContext;
class SCENE_LISTS;

class OffscreenRenderer {
 public:
  OffscreenRenderer();
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  // Makes the context and a framebuffer of `size`; false with the reason in `error`.
  bool Init(const QSize& size, std::string& error);
  // Draws `scene` with the camera and switches of View (matrices set for the picture's
  // size, glyph in the lower left) and reads the picture back.
  QImage Render(const VIEW_SCENE& scene);
  // Draws without reading back (for timing the drawing alone); glFinish included.
  void Draw(const VIEW_SCENE& scene);
  // "GL_VERSION / GLU version" of the context.
  std::string GlVersion() const;
  SCENE_LISTS& Lists() { return *lists_; }

 private:
  struct EGL;
  struct FBO;
  bool MakeCurrent();
  QSize size_;
  bool ready_ = false;
  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<EGL> egl_;
  std::unique_ptr<FBO> fbo_;
  std::unique_ptr<SCENE_LISTS> lists_;
};
