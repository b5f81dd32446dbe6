#pragma once
// The 3D view of the main window and the calls the rest of the desktop makes on it.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

#include "geometry/Crv.h"
#include "geometry/Vec.h"

class CPrebenchModel;
class CMillingResults;
class CTriangleMesh;
class QOpenGLContext;
class QTimer;
class QWindow;
class SCENE_LISTS;
class ViewSurface;

// The modes the view buttons arm; a drag (or, for zoom, the end of a wheel zoom) disarms.
struct VIEW_ARMED {
  bool pan = false, rot = false, zoom = false, window = false;
};

class ViewWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ViewWidget(QWidget* parent = nullptr);
  ~ViewWidget() override;

  // Arms a mode as its view button does (the action happens on the next press).
  void ArmPan();
  void ArmRotate();
  void ArmZoom();
  void ArmWindow();  // also Ctrl+W
  const VIEW_ARMED& Armed() const { return armed_; }
  // Cursor id of the navigation: 0 default, 1 pan, 2 rotate, 3 zoom, 4 zoom window.
  int CursorId() const { return cursorId_; }
  QTimer* WheelTimer() const { return timMouseWheel_; }
  // Client size in device pixels, as the camera uses it.
  int ClientWidth() const;
  int ClientHeight() const;
  // Releases the vertex buffers while the context still exists.
  void ReleaseGL();
  // The buffers and what the last paint drew with them (coarse while the camera moved).
  const SCENE_LISTS& Lists() const { return *lists_; }

  // Asks for a new picture; a burst of requests gives one paint.
  void RequestFrame();
  // The picture of the current scene, painted for the grab (null before the view is shown).
  QImage grabFramebuffer();
  bool isValid() const;
  QOpenGLContext* context() const;
  void makeCurrent();
  void doneCurrent();
  // The GL picture's own window (input that reaches it goes on to this widget).
  QWindow* Surface() const;

 signals:
  // The armed modes changed (the view buttons show them).
  void armedChanged();
  // A new picture is on screen.
  void frameSwapped();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  friend class ViewSurface;
  void InitializeGL();
  void ResizeGL();
  void PaintGL();
  void SurfaceExposed();
  void SetCursorId(int id);
  void SetArmed(bool VIEW_ARMED::*mode, bool on);
  void WheelTimerFired();
  void ShowBand();
  QPoint DevicePos(const QPointF& p) const;

  VIEW_ARMED armed_;
  int cursorId_ = 0;
  bool contextChecked_ = false;
  bool painting_ = false;
  bool dirty_ = true;  // the buffer does not hold the current picture
  QTimer* timMouseWheel_ = nullptr;
  QTimer* settle_ = nullptr;  // full detail after a pause in a drag
  bool settled_ = false;
  ViewSurface* surface_ = nullptr;
  QWidget* container_ = nullptr;
  QWidget* band_ = nullptr;
  std::unique_ptr<SCENE_LISTS> lists_;
};

// What the view draws; the main window owns all of it and registers it once.
struct VIEW_SCENE {
  const CPrebenchModel* model = nullptr;            // prebench meshes, min/max
  const CMillingResults* results = nullptr;         // tool paths, layer copies
  CTriangleMesh* const* simulation = nullptr;       // the simulation result mesh (may be null)
  const std::vector<DCRV3>* wireContour = nullptr;  // channel contour preview
  // The simulation mesh coloured by its deviation from the part, drawn in its place while
  // *deviationOf is the simulation mesh shown.
  const std::vector<std::unique_ptr<CTriangleMesh>>* deviation = nullptr;
  const CTriangleMesh* const* deviationOf = nullptr;
};
void View_SetScene(const VIEW_SCENE& scene);
const VIEW_SCENE& View_Scene();

// Where the main window goes: the remembered place when it still lies within the free area
// of its screen and takes at most 90 % of it; otherwise (first start, `remembered` false,
// or a place off the screens) as much as that allows, centred on the screen.
QRect View_FitWindow(const QRect& stored, bool remembered);
// Makes the GL view inside `view`, loads the view file, places `mainWindow`; returns 0.
int View_Init(QWidget* mainWindow, ViewWidget* view);
// Stores the window placement and writes the view file; true when writing failed.
bool View_Term();
// A picture of `window` as it shows, the view's picture in the view's place (a plain grab of
// the widgets leaves the view's own window out).
QImage View_GrabWindow(QWidget* window);
// The view made by View_Init (nullptr before and after).
ViewWidget* View_Widget();
void View_Redraw();
// Sets viewport, projection and camera from View for the view's client size.
void View_Change();
// Reads the matrices back from the context when there is one; true when no view is set up.
bool View_GetView();
// World length that `pixels` pixels span on the near plane (the argument before a view
// exists, 30 when the un-projection fails).
double View_PixelsToWorld(double pixels);
void View_ZoomAll(const CVec3& min, const CVec3& max);
void View_AlongVector(const CVec3& v);
void View_AlongAxis(int code);
// "Zoom all": frames everything the view draws (the part or its layers, tool paths, the
// simulated block, the contour preview) in the view's shape and redraws; until the user
// moves the camera, a resize frames again.
void View_ZoomAllModel();
// Ctrl+W: arms the zoom window as the button does.
void View_StartWindowZoom();
// The colour dialog; true and the picked colour when confirmed.
bool View_GetColor(double& r, double& g, double& b);
