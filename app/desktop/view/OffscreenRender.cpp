/*
 * Sets up an OpenGL compatibility context without a window, draws the scene into a framebuffer
 * object and reads the pixels back. Init first tries a Qt offscreen surface and context. When that
 * context cannot be made current, Init loads EGL at run time and makes a surfaceless context
 * instead, and either way it builds the FBO from the context's own entry points. MakeCurrent picks
 * whichever context exists, and Draw, Render and the destructor all go through it. Draw and Render
 * do nothing until Init has fully succeeded.
 */
#include "app/desktop/view/OffscreenRender.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <cstring>

#include "app/desktop/view/SceneDraw.h"
#include "view/Camera.h"
#include "view/View.h"

namespace {

template <size_t N>
void CopyText(char (&field)[N], const GLubyte* text) {
  // The field is zeroed first and at most N - 1 bytes are copied, so it always ends in a
  // terminator; a null string leaves it empty.
  std::memset(field, 0, N);
  if (text) std::strncpy(field, reinterpret_cast<const char*>(text), N - 1);
}

}  // namespace

// A context without any window system: Mesa's surfaceless EGL platform, loaded at run time
// so the program starts where EGL is missing (the X path needs none of it).
struct OffscreenRenderer::EGL {
  void* lib = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
  PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
  PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
  PFNEGLTERMINATEPROC terminate = nullptr;

  bool Create(std::string& error) {
    // RTLD_LOCAL keeps EGL's symbols out of the global namespace, and every entry point after this
    // one is fetched through eglGetProcAddress.
    lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      error = "no EGL library for drawing without a display";
      return false;
    }
    getProcAddress = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(lib, "eglGetProcAddress"));
    if (!getProcAddress) return Fail(error);
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        getProcAddress("eglGetPlatformDisplayEXT"));
    auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(getProcAddress("eglInitialize"));
    auto bindApi = reinterpret_cast<PFNEGLBINDAPIPROC>(getProcAddress("eglBindAPI"));
    auto createContext =
        reinterpret_cast<PFNEGLCREATECONTEXTPROC>(getProcAddress("eglCreateContext"));
    makeCurrent = reinterpret_cast<PFNEGLMAKECURRENTPROC>(getProcAddress("eglMakeCurrent"));
    destroyContext =
        reinterpret_cast<PFNEGLDESTROYCONTEXTPROC>(getProcAddress("eglDestroyContext"));
    terminate = reinterpret_cast<PFNEGLTERMINATEPROC>(getProcAddress("eglTerminate"));
    if (!getDisplay || !initialize || !bindApi || !createContext || !makeCurrent ||
        !destroyContext || !terminate)
      return Fail(error);
    // The surfaceless Mesa platform needs no display server, but the display must still be
    // initialised before a context can be made.
    display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor)) return Fail(error);
    if (!bindApi(EGL_OPENGL_API)) return Fail(error);
    // The compatibility profile keeps the fixed-function calls the drawing uses.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // EGL_NO_CONFIG_KHR gives a context without a framebuffer configuration; with no surfaces
    // bound, it draws only into framebuffer objects.
    context = createContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return Fail(error);
    if (!MakeCurrent()) return Fail(error);
    return true;
  }
  bool Fail(std::string& error) {
    error = "no OpenGL context for drawing offscreen (neither an X display nor EGL without one)";
    return false;
  }
  bool MakeCurrent() { return makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }
  // context is only set after every entry point was found, so makeCurrent and destroyContext are
  // never called unset here; terminate is checked on its own.
  ~EGL() {
    if (context != EGL_NO_CONTEXT) {
      makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      destroyContext(display, context);
    }
    if (display != EGL_NO_DISPLAY && terminate) terminate(display);
    // The library stays loaded: the GL dispatch may still refer to it.
  }
};

// A framebuffer of colour and depth render buffers through the context's own entry points.
struct OffscreenRenderer::FBO {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  GLuint framebuffer = 0, colour = 0, depth = 0;

  template <typename Resolve>
  bool Create(const QSize& size, Resolve resolve) {
    genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(resolve("glGenFramebuffers"));
    bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(resolve("glBindFramebuffer"));
    genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(resolve("glGenRenderbuffers"));
    bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(resolve("glBindRenderbuffer"));
    renderbufferStorage =
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(resolve("glRenderbufferStorage"));
    framebufferRenderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(resolve("glFramebufferRenderbuffer"));
    checkFramebufferStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(resolve("glCheckFramebufferStatus"));
    deleteFramebuffers =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(resolve("glDeleteFramebuffers"));
    deleteRenderbuffers =
        reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(resolve("glDeleteRenderbuffers"));
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer ||
        !renderbufferStorage || !framebufferRenderbuffer || !checkFramebufferStatus ||
        !deleteFramebuffers || !deleteRenderbuffers)
      return false;
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    genRenderbuffers(1, &colour);
    bindRenderbuffer(GL_RENDERBUFFER, colour);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    genRenderbuffers(1, &depth);
    bindRenderbuffer(GL_RENDERBUFFER, depth);
    renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width(), size.height());
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  void Bind() { bindFramebuffer(GL_FRAMEBUFFER, framebuffer); }
  // Only nonzero names are deleted and all are zeroed, so a second call does nothing.
  void Release() {
    if (framebuffer) deleteFramebuffers(1, &framebuffer);
    if (colour) deleteRenderbuffers(1, &colour);
    if (depth) deleteRenderbuffers(1, &depth);
    framebuffer = colour = depth = 0;
  }
};

OffscreenRenderer::OffscreenRenderer() : lists_(new SCENE_LISTS) {}

OffscreenRenderer::~OffscreenRenderer() {
  // GL objects can only be deleted while their context is current, so when no context can be made
  // current the deletions are skipped.
  if (MakeCurrent()) {
    lists_->Release();
    if (fbo_) fbo_->Release();
    if (context_) context_->doneCurrent();
  }
  // The Qt context goes before the EGL state, whose destructor terminates the display.
  context_.reset();
  egl_.reset();
}

bool OffscreenRenderer::MakeCurrent() {
  if (context_ && surface_) return context_->makeCurrent(surface_.get());
  if (egl_) return egl_->MakeCurrent();
  return false;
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
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(fmt);
  // An invalid surface, a failed create or a failed makeCurrent each send the drawing to EGL.
  const bool qtContext =
      surface_->isValid() && context_->create() && context_->makeCurrent(surface_.get());
  if (!qtContext) {
    // No window system to draw with (no X display): draw without one.
    context_.reset();
    surface_.reset();
    egl_ = std::make_unique<EGL>();
    if (!egl_->Create(error)) {
      egl_.reset();
      return false;
    }
  } else if (context_->isOpenGLES() ||
             context_->format().profile() == QSurfaceFormat::CoreProfile) {
    error = "the OpenGL context has no fixed-function drawing (compatibility profile needed)";
    return false;
  }
  // A limit of 0 (not reported) skips the check. For example, 16384 x 800 against a limit of 8192
  // is refused.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (maxSize > 0 && (size.width() > maxSize || size.height() > maxSize)) {
    error = "picture size above the renderer's limit of " + std::to_string(maxSize) + " pixels";
    return false;
  }
  fbo_ = std::make_unique<FBO>();
  // The entry points come from whichever context was made: Qt's when it exists, otherwise EGL's.
  const bool made =
      context_ ? fbo_->Create(size,
                              [this](const char* name) {
                                return reinterpret_cast<void*>(context_->getProcAddress(name));
                              })
               : fbo_->Create(size, [this](const char* name) {
                   return reinterpret_cast<void*>(egl_->getProcAddress(name));
                 });
  if (!made) {
    error = "no framebuffer of " + std::to_string(size.width()) + " x " +
            std::to_string(size.height()) + " pixels";
    return false;
  }
  // These run only once a context is current and the framebuffer is bound.
  CopyText(View.glVersion, glGetString(GL_VERSION));
  CopyText(View.gluVersion, gluGetString(GLU_VERSION));
  View_SetupGL();
  View_WatchMeshes();
  ready_ = true;
  return true;
}

void OffscreenRenderer::Draw(const VIEW_SCENE& scene) {
  if (!ready_ || !MakeCurrent()) return;
  // The framebuffer is bound again on every draw, and the matrices are set from the picture's size
  // each time.
  fbo_->Bind();
  View_SetMatrices(View, size_.width(), size_.height());
  View_LoadMatrices();
  View_DrawScene(scene, *lists_, 50, 70);
  // glFinish waits until the drawing is done, so a timed call measures all of it.
  glFinish();
}

QImage OffscreenRenderer::Render(const VIEW_SCENE& scene) {
  if (!ready_) return QImage();
  Draw(scene);
  QImage image(size_, QImage::Format_RGBA8888);
  // Four bytes per pixel make every row a multiple of 4 bytes, so with this alignment the rows
  // pack without padding into the QImage, whose lines are 32-bit aligned too.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, size_.width(), size_.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  // OpenGL rows run bottom-up.
  return image.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

std::string OffscreenRenderer::GlVersion() const {
  return std::string(View.glVersion) + " / GLU " + View.gluVersion + (egl_ ? " (EGL)" : "");
}
