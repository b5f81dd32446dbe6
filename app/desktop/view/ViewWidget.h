#pragma once
// The 3D view of the main window and the calls the rest of the desktop makes on it.
#include <QOpenGLWidget>
#include <vector>

#include "geometry/Crv.h"
#include "geometry/Vec.h"

class CPrebenchModel;
class CMillingResults;
class CTriangleMesh;

class ViewWidget : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit ViewWidget(QWidget* parent = nullptr);

 protected:
  void initializeGL() override;
  void paintGL() override;
};

// What the view draws; the main window owns all of it and registers it once.
struct VIEW_SCENE {
  const CPrebenchModel* model = nullptr;            // prebench meshes, min/max
  const CMillingResults* results = nullptr;         // tool paths, layer copies
  CTriangleMesh* const* simulation = nullptr;       // the simulation result mesh (may be null)
  const std::vector<DCRV3>* wireContour = nullptr;  // channel contour preview
};
void View_SetScene(const VIEW_SCENE& scene);

// Makes the GL view inside `view`, loads the view file, places `mainWindow`; returns 0.
int View_Init(QWidget* mainWindow, ViewWidget* view);
// Stores the window placement and writes the view file; true when writing failed.
bool View_Term();
void View_Redraw();
void View_ZoomAll(const CVec3& min, const CVec3& max);
void View_AlongVector(const CVec3& v);
void View_AlongAxis(int code);
// The colour dialog; true and the picked colour when confirmed.
bool View_GetColor(double& r, double& g, double& b);
