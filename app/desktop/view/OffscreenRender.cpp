#include "app/desktop/view/OffscreenRender.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <cstring>

#include "app/desktop/view/SceneDraw.h"
#include "view/Camera.h"
#include "view/View.h"

OffscreenRenderer::OffscreenRenderer() : lists_(new SCENE_LISTS) {}

OffscreenRenderer::~OffscreenRenderer() {
  if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
    lists_->Release();
    fbo_.reset();
    context_->doneCurrent();
  }
}

bool OffscreenRenderer::Init(const QSize& size, std::string& error) {
  size_ = size;
  QSurfaceFormat fmt;
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
  fmt.setDepthBufferSize(24);
  surface_ = std::make_unique<QOffscreenSurface>();
  surface_->setFormat(fmt);
  surface_->create();
  if (!surface_->isValid()) {
    error = "no offscreen drawing surface (is an X display or the offscreen platform there?)";
    return false;
  }
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(fmt);
  if (!context_->create() || !context_->makeCurrent(surface_.get())) {
    error = "no OpenGL context for drawing offscreen";
    return false;
  }
  if (context_->isOpenGLES() || context_->format().profile() == QSurfaceFormat::CoreProfile) {
    error = "the OpenGL context has no fixed-function drawing (compatibility profile needed)";
    return false;
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (maxSize > 0 && (size.width() > maxSize || size.height() > maxSize)) {
    error = "picture size above the renderer's limit of " + std::to_string(maxSize) + " pixels";
    return false;
  }
  QOpenGLFramebufferObjectFormat fboFormat;
  fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
  fbo_ = std::make_unique<QOpenGLFramebufferObject>(size, fboFormat);
  if (!fbo_->isValid()) {
    error = "no framebuffer of " + std::to_string(size.width()) + " x " +
            std::to_string(size.height()) + " pixels";
    return false;
  }
  fbo_->bind();
  std::memset(View.glVersion, 0, sizeof View.glVersion);
  std::strncpy(View.glVersion, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
               sizeof View.glVersion - 1);
  std::memset(View.gluVersion, 0, sizeof View.gluVersion);
  std::strncpy(View.gluVersion, reinterpret_cast<const char*>(gluGetString(GLU_VERSION)),
               sizeof View.gluVersion - 1);
  View_SetupGL();
  return true;
}

void OffscreenRenderer::Draw(const VIEW_SCENE& scene) {
  context_->makeCurrent(surface_.get());
  fbo_->bind();
  View_SetMatrices(View, size_.width(), size_.height());
  View_LoadMatrices();
  View_DrawScene(scene, *lists_, 50, 70);
  glFinish();
}

QImage OffscreenRenderer::Render(const VIEW_SCENE& scene) {
  Draw(scene);
  return fbo_->toImage(true).convertToFormat(QImage::Format_RGB32);
}

std::string OffscreenRenderer::GlVersion() const {
  return std::string(View.glVersion) + " / GLU " + View.gluVersion;
}
