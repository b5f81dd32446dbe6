#include "app/desktop/view/ViewWidget.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/view/SceneDraw.h"
#include "app/desktop/view/ViewSurface.h"
#include "core/FrontEnd.h"
#include "model/PrebenchModel.h"
#include "view/Camera.h"
#include "view/View.h"

namespace {

ViewWidget* g_view = nullptr;
QWidget* g_mainWindow = nullptr;
VIEW_SCENE g_scene;
bool g_contextReady = false;
bool g_paintSkipped = false;  // a paint came while a mesh was being rebuilt
// The camera is the program's own framing (no drag or wheel since): a resize frames again,
// so a window that gets its size after the framing still shows everything.
bool g_autoFrame = false;

// View_ZoomAll fits the scene's sphere into the view's height; a view narrower than tall
// needs the width instead, and a margin keeps the part off the edges.
void FitWidthAndMargin(double aspect) {
  constexpr double kMargin = 1.06;
  constexpr double kDeg = 180.0 / 3.14159265358979323846;
  const double k = kMargin / std::min(aspect > 0.0 ? aspect : 1.0, 1.0);
  if (View.perspective)
    View.fovy = 2.0 * std::atan(k * std::tan(View.fovy / kDeg / 2.0)) * kDeg;
  else  // the orthographic frame uses the tangent of the whole angle
    View.fovy = std::atan(k * std::tan(View.fovy / kDeg)) * kDeg;
}

void FrameScene() {
  CVec3 lo, hi;
  if (!View_SceneBox(g_scene, lo, hi)) return;
  if (!View_ZoomAll(View, lo, hi)) return;
  const double aspect = g_view && g_view->ClientHeight() > 0
                            ? double(g_view->ClientWidth()) / g_view->ClientHeight()
                            : 1.0;
  FitWidthAndMargin(aspect);
  View_Change();
}

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text) std::strncpy(field, text, N - 1);
}

// A mesh being rebuilt must not be painted half-done; its display list is stale afterwards.
void MeshPaintHook(bool enabled) {
  if (enabled) View_MeshesChanged();
  if (!g_view || QThread::currentThread() != g_view->thread()) return;
  View.paintEnabled = enabled && g_contextReady ? 1 : 0;
  // The picture a skipped paint would have shown follows once the mesh is whole again.
  if (View.paintEnabled && g_paintSkipped) {
    g_paintSkipped = false;
    g_view->RequestFrame();
  }
}

// Whether the platform gives GL contexts at all (the offscreen one without an X display does
// not, and a GL window there would crash in Qt).
bool PlatformHasGL() {
  static const bool has = [] {
    QOpenGLContext probe;
    return probe.create();
  }();
  return has;
}

void LetPendingEventsRun() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The zoom window's outline. The GL picture is a native window, which covers plain child
// widgets; this one is native too and masked to its frame, so the part stays visible inside.
class ZoomBand : public QWidget {
 public:
  explicit ZoomBand(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    setMask(QRegion(rect()) - QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth)));
  }
  void paintEvent(QPaintEvent* e) override {
    QPainter(this).fillRect(e->rect(), palette().color(QPalette::Highlight));
  }

 private:
  static constexpr int kWidth = 2;
};

}  // namespace

ViewWidget::ViewWidget(QWidget* parent) : QWidget(parent), lists_(new SCENE_LISTS) {
  setObjectName("view3D");
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(16, 16);
  timMouseWheel_ = new QTimer(this);
  timMouseWheel_->setObjectName("timMouseWheel");
  timMouseWheel_->setInterval(300);
  connect(timMouseWheel_, &QTimer::timeout, this, &ViewWidget::WheelTimerFired);
  // A drag that pauses with the button held shows full detail until it moves on.
  settle_ = new QTimer(this);
  settle_->setObjectName("timViewSettle");
  settle_->setSingleShot(true);
  settle_->setInterval(250);
  connect(settle_, &QTimer::timeout, this, [this] {
    // The end of a wheel zoom has its own timer.
    if (!lists_->Coarse() || View.wheelZooming) return;
    settled_ = true;
    RequestFrame();
  });
  band_ = new ZoomBand(this);
  if (!PlatformHasGL()) return;  // a view without a picture
  surface_ = new ViewSurface(this);
  // Fixed-function drawing needs a compatibility context.
  QSurfaceFormat fmt = surface_->format();
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
  fmt.setDepthBufferSize(24);
  surface_->setFormat(fmt);
  connect(surface_, &QOpenGLWindow::frameSwapped, this, &ViewWidget::frameSwapped);
  // The container owns the surface.
  container_ = QWidget::createWindowContainer(surface_, this);
  container_->setObjectName("view3DSurface");
  // Input sent to the widget stays with it; what reaches the surface is passed on to it.
  container_->setAttribute(Qt::WA_TransparentForMouseEvents);
  container_->setFocusPolicy(Qt::NoFocus);
  // Native siblings stack in the order they are made: the outline goes above the picture.
  band_->raise();
}

ViewWidget::~ViewWidget() {
  ReleaseGL();
  // The context dies in the base class, after this object's members.
  if (context()) disconnect(context(), nullptr, this, nullptr);
  if (g_view == this) {
    g_view = nullptr;
    g_contextReady = false;
  }
}

void ViewWidget::ReleaseGL() {
  if (!lists_ || !context()) return;
  makeCurrent();
  lists_->Release();
  doneCurrent();
}

void ViewWidget::RequestFrame() {
  dirty_ = true;
  if (surface_) surface_->update();
}

QWindow* ViewWidget::Surface() const { return surface_; }

bool ViewWidget::isValid() const { return surface_ && surface_->isValid(); }

QOpenGLContext* ViewWidget::context() const { return surface_ ? surface_->context() : nullptr; }

void ViewWidget::makeCurrent() {
  if (surface_) surface_->Current();
}

void ViewWidget::doneCurrent() {
  if (surface_) surface_->doneCurrent();
}

QImage ViewWidget::grabFramebuffer() {
  if (!isValid() || !surface_->HasBuffer()) return QImage();
  // The surface's buffer is bound: the paint goes there, and the grab reads it.
  surface_->Current();
  dirty_ = true;
  PaintGL();
  return surface_->grabFramebuffer();
}

int ViewWidget::ClientWidth() const { return static_cast<int>(width() * devicePixelRatioF()); }
int ViewWidget::ClientHeight() const { return static_cast<int>(height() * devicePixelRatioF()); }

QPoint ViewWidget::DevicePos(const QPointF& p) const {
  const double r = devicePixelRatioF();
  return QPoint(static_cast<int>(p.x() * r), static_cast<int>(p.y() * r));
}

void ViewWidget::InitializeGL() {
  CopyText(View.glVersion, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  CopyText(View.gluVersion, reinterpret_cast<const char*>(gluGetString(GLU_VERSION)));
  View_SetupGL();
  View.redrawPending = 1;
  View.reserved308 = 1;
  View.painting = 0;
  View.reserved1418[0] = 1;
  View.reserved1350[0] = 0;
  if (g_view == this) {
    g_contextReady = true;
    // A rebuild before the context existed switched painting off; no mesh is being rebuilt
    // while the context is made, so the first paint may draw.
    View.paintEnabled = 1;
  }
  dirty_ = true;
  // Lists of a previous context are gone with it.
  lists_ = std::make_unique<SCENE_LISTS>();
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
    makeCurrent();
    lists_->Release();
    doneCurrent();
  });
}

void ViewWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (container_) container_->setGeometry(rect());
  if (g_autoFrame && g_view == this) FrameScene();
}

void ViewWidget::ResizeGL() {
  dirty_ = true;
  View_SetMatrices(View, ClientWidth(), ClientHeight());
  View.redrawPending = 1;
}

void ViewWidget::SurfaceExposed() {
  // The context is made for the first paint; say once when there is none. Nobody would see
  // a box on the offscreen platform, which has no window-system context at all.
  if (contextChecked_ || QGuiApplication::platformName() == "offscreen") return;
  contextChecked_ = true;
  if (!context() || !isValid()) {
    eah_Ask(":-)~ hrc == NULL", "", MsgButtons::Ok, MsgIcon::None, MsgResult::Ok);
    return;
  }
  if (!surface_->Current())
    eah_Ask("Could not MakeCurrent", "", MsgButtons::Ok, MsgIcon::None, MsgResult::Ok);
}

void ViewWidget::PaintGL() {
  // The surface's buffer may be new (after a resize), so a paint that draws draws the whole
  // scene; a skipped paint leaves the last picture.
  // The re-entry guard is the widget's own: a loaded view file or theme brings a `painting`
  // byte of its own, which must not stop the view for good.
  // A paint that only repairs an uncovered area (a dialog moved over the view) shows the
  // buffer as it is.
  if (!dirty_) return;
  if (!View.paintEnabled || painting_) {
    g_paintSkipped = true;
    return;
  }
  painting_ = true;
  View.painting = 1;
  View_SetMatrices(View, ClientWidth(), ClientHeight());
  View_LoadMatrices();
  // While the camera moves, the thinned stand-in keeps up with the mouse; the paint after the
  // move (release, wheel pause or a held pause) shows every face and path point again.
  lists_->SetCoarse(!settled_ &&
                    (View.rotating || View.panning || View.zooming || View.wheelZooming));
  if (lists_->Coarse()) settle_->start();
  View_DrawScene(g_scene, *lists_, 50, 70);
  // The picture is opaque: a grab or a blit that keeps the buffer's alpha must not show the
  // translucent raw block see-through and discoloured.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  DisplayHintClear();
  View.painting = 0;
  painting_ = false;
  dirty_ = false;
}

void ViewWidget::SetCursorId(int id) {
  cursorId_ = id;
  static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::OpenHandCursor, Qt::SizeAllCursor,
                                           Qt::SizeVerCursor, Qt::CrossCursor};
  const Qt::CursorShape shape = shapes[id >= 0 && id <= 4 ? id : 0];
  setCursor(shape);
  if (surface_) surface_->setCursor(shape);
}

void ViewWidget::SetArmed(bool VIEW_ARMED::*mode, bool on) {
  if (armed_.*mode == on) return;
  armed_.*mode = on;
  emit armedChanged();
}

void ViewWidget::ArmPan() {
  SetArmed(&VIEW_ARMED::pan, true);
  SetCursorId(1);
}
void ViewWidget::ArmRotate() {
  SetArmed(&VIEW_ARMED::rot, true);
  SetCursorId(2);
}
void ViewWidget::ArmZoom() {
  SetArmed(&VIEW_ARMED::zoom, true);
  SetCursorId(3);
}
void ViewWidget::ArmWindow() {
  SetArmed(&VIEW_ARMED::window, true);
  SetCursorId(4);
}

void ViewWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint p = DevicePos(e->position());
  g_autoFrame = false;  // the user places the camera from now on
  settled_ = false;
  const Qt::KeyboardModifiers mods = e->modifiers();
  const Qt::MouseButtons buttons = e->buttons();
  const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
  const bool left = buttons & Qt::LeftButton, middle = buttons & Qt::MiddleButton;
  const bool schemeB = View.shortcutB;
  const bool panKeys = schemeB ? (ctrl && middle) : (shift && left);
  const bool rotKeys = schemeB ? middle : (ctrl && left);
  if (armed_.pan || panKeys) {
    SetCursorId(1);
    SetArmed(&VIEW_ARMED::pan, true);
    View.lastMouseX = p.x();
    View.lastMouseY = p.y();
    View.panning = 1;
    View_Redraw();
  } else if (armed_.rot || rotKeys) {
    SetCursorId(2);
    SetArmed(&VIEW_ARMED::rot, true);
    View.lastMouseX = p.x();
    View.lastMouseY = p.y();
    View.rotating = 1;
    View_Redraw();
  } else if (armed_.zoom) {
    SetCursorId(3);
    View.lastMouseX = p.x();
    View.lastMouseY = p.y();
    View.zooming = 1;
    View_Redraw();
  } else if (armed_.window) {
    SetCursorId(4);
    View_InitWindow(View, p.x(), p.y());
    ShowBand();
  }
}

void ViewWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = DevicePos(e->position());
  if (View.rotating || View.panning || View.zooming) {
    settled_ = false;
    View_GetView();
    View_RotPanZoom(View, p.x(), p.y());
    View_Change();
    View_Redraw();
  } else if (View.windowing) {
    View_WindowBox(View, p.x(), p.y());
    ShowBand();
  }
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = DevicePos(e->position());
  SetCursorId(0);
  if (View.rotating || View.panning || View.zooming) {
    View.rotating = View.panning = View.zooming = 0;
    SetArmed(&VIEW_ARMED::rot, false);
    SetArmed(&VIEW_ARMED::pan, false);
    SetArmed(&VIEW_ARMED::zoom, false);
    LetPendingEventsRun();
    View_Change();
    View_Redraw();
  } else if (View.windowing) {
    SetArmed(&VIEW_ARMED::window, false);
    LetPendingEventsRun();
    const bool zoom = View_TermWindowBox(View, p.x(), p.y());
    band_->hide();
    if (zoom) {
      View_GetView();
      View_Window(View, ClientWidth(), ClientHeight());
      View_Change();
      View_Redraw();
    }
  }
}

void ViewWidget::wheelEvent(QWheelEvent* e) {
  e->accept();
  if (View.rotating || View.panning) return;
  g_autoFrame = false;
  timMouseWheel_->stop();
  SetCursorId(3);
  SetArmed(&VIEW_ARMED::zoom, true);
  View.wheelZooming = 1;
  settled_ = false;
  View.zoomStep = View_WheelStep(e->angleDelta().y(), View.wheelDirection);
  View_RotPanZoom(View, View.lastMouseX, View.lastMouseY);
  View_Change();
  View_Redraw();
  timMouseWheel_->start();
}

void ViewWidget::WheelTimerFired() {
  timMouseWheel_->stop();
  SetCursorId(0);
  View.wheelZooming = 0;
  SetArmed(&VIEW_ARMED::zoom, false);
  View_Change();
  View_Redraw();
}

void ViewWidget::ShowBand() {
  // A rubber band over the view instead of inverted lines in the front buffer: the widget
  // renders into its own framebuffer, which has no front buffer to draw into.
  const double r = devicePixelRatioF();
  const QRect rect =
      QRect(QPoint(static_cast<int>(View.winBox[0] / r), static_cast<int>(View.winBox[1] / r)),
            QPoint(static_cast<int>(View.winBox[2] / r), static_cast<int>(View.winBox[3] / r)))
          .normalized();
  band_->setGeometry(rect);
  band_->setVisible(View.windowing);
  if (container_) band_->raise();
}

QRect View_FitWindow(const QRect& stored, bool remembered) {
  QScreen* screen = QGuiApplication::screenAt(stored.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return stored;
  const QRect area = screen->availableGeometry();
  // At most 90 % of the screen's free area, less a title bar the window manager adds.
  constexpr int kFrame = 32;
  const QSize most(area.width() * 9 / 10, area.height() * 9 / 10 - kFrame);
  if (remembered && stored.width() > 0 && stored.height() > 0 && area.contains(stored) &&
      stored.width() <= most.width() && stored.height() <= most.height())
    return stored;
  // A first start, or a place that no longer fits (another screen): as large as allowed,
  // so the view gets most of it, centred on the screen.
  QRect fitted(QPoint(0, 0), remembered && stored.isValid() ? stored.size().boundedTo(most) : most);
  fitted.moveCenter(area.center());
  fitted.moveTop(std::max(area.top(), fitted.top() - kFrame / 2));
  return fitted;
}

void View_SetScene(const VIEW_SCENE& scene) { g_scene = scene; }
const VIEW_SCENE& View_Scene() { return g_scene; }
ViewWidget* View_Widget() { return g_view; }

QImage View_GrabWindow(QWidget* window) {
  QImage shot = window->grab().toImage();
  if (!g_view || !g_view->isVisible() || g_view->window() != window) return shot;
  const QImage view = g_view->grabFramebuffer();
  if (view.isNull()) return shot;
  QPainter painter(&shot);
  painter.drawImage(QRect(g_view->mapTo(window, QPoint(0, 0)), g_view->size()), view);
  return shot;
}

int View_Init(QWidget* mainWindow, ViewWidget* view) {
  g_mainWindow = mainWindow;
  g_view = view;
  g_contextReady = view && view->context() && view->context()->isValid();
  // No view file yet (first start) or one that cannot be read: the window is placed for the
  // screen it opens on.
  const bool placed = !View_Load(View_FileName());
  View_StartState(View);
  CTriangleMesh::paintEnabledHook = MeshPaintHook;
  View.redrawPending = 1;
  View.reserved308 = 1;
  View.painting = 0;
  View.reserved1418[0] = 1;
  View.reserved1350[0] = 0;
  if (mainWindow) {
    mainWindow->setWindowState(Qt::WindowNoState);
    const QRect r = View_FitWindow(
        QRect(View.windowLeft, View.windowTop, View.windowWidth, View.windowHeight), placed);
    mainWindow->move(r.topLeft());
    mainWindow->resize(r.size());
  }
  View.reserved1243[1252 - 1243] = 1;
  // Painting waits for the context only (paintGL runs once it exists).
  View.paintEnabled = 1;
  // The start view of the main window, so a view made without it still comes up
  // orthographic, shaded and looking at the part from the front left.
  View.reserved310 = 0;
  View.renderMode = VIEW_RENDER_SURFACES;
  View.perspective = 0;
  View_AlongVector(CVec3(-1, -1, 1));
  return 0;
}

bool View_Term() {
  View.paintEnabled = 0;
  if (g_mainWindow) {
    const Qt::WindowStates s = g_mainWindow->windowState();
    View.windowState = (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
    View.windowLeft = g_mainWindow->x();
    View.windowTop = g_mainWindow->y();
    View.windowWidth = g_mainWindow->width();
    View.windowHeight = g_mainWindow->height();
  }
  if (g_view) g_view->ReleaseGL();
  if (CTriangleMesh::paintEnabledHook == MeshPaintHook) CTriangleMesh::paintEnabledHook = nullptr;
  g_view = nullptr;
  g_mainWindow = nullptr;
  g_contextReady = false;
  return View_Save(View_FileName());
}

void View_Change() {
  if (g_view)
    View_SetMatrices(View, g_view->ClientWidth(), g_view->ClientHeight());
  else
    View_SetMatrices(View, View.viewport[2], View.viewport[3]);
}

bool View_GetView() {
  // The record holds what View_Change loaded into the context; a paint loads it again.
  return View_NoView(View);
}

void View_Redraw() {
  View_GetView();
  View.redrawPending = 1;
  // Queued, never painted on the spot: a paint from inside a mouse or progress handler would
  // nest in the window's own composition ("recursive repaint") and a burst of redraws
  // (every mouse move, every progress step) collapses into one paint per frame.
  if (g_view) g_view->RequestFrame();
}

double View_PixelsToWorld(double pixels) {
  View_GetView();
  return View_PixelsToWorld(View, pixels);
}

void View_ZoomAll(const CVec3& min, const CVec3& max) {
  if (View_ZoomAll(View, min, max)) View_Change();
}

void View_AlongVector(const CVec3& v) {
  if (View_AlongVector(View, v)) View_Change();
}

void View_AlongAxis(int code) {
  View_AlongAxis(View, code);
  View_Change();
}

void View_ZoomAllModel() {
  FrameScene();
  g_autoFrame = true;
  View_Redraw();
}

void View_StartWindowZoom() {
  if (g_view) g_view->ArmWindow();
}
