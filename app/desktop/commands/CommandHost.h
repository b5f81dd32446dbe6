#pragma once
// What the work commands need from the window they are installed on. The main window
// answers it (Commands.cpp); the command tests answer it with a small stand-in window.
#include <QString>
#include <vector>

#include "geometry/Crv.h"

class CMillingResults;
class CPrebenchModel;
class CTriangleMesh;
class QMainWindow;
class QTimer;
class QWidget;

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  // The window: parent of the dialogs, finder of the controls by object name.
  virtual QMainWindow* Window() = 0;
  // The 3D view; user input to it stays live while a calculation runs.
  virtual QWidget* View() = 0;
  virtual CPrebenchModel& Model() = 0;
  virtual CMillingResults& Results() = 0;
  virtual CTriangleMesh*& SimulationMesh() = 0;
  virtual std::vector<DCRV3>& WireContour() = 0;
  virtual void Redraw() = 0;
  // Frames everything the view draws (after a calculation or a simulation) and redraws.
  virtual void FrameAll() { Redraw(); }
  // Folders kept by the window (settings "StlDir", "PpDir").
  virtual QString& StlDir() = 0;
  virtual QString& PpDir() = 0;
  // The 200 ms poll timers of the compensation and the simulation jobs.
  virtual QTimer* RadTimer() = 0;
  virtual QTimer* SimuTimer() = 0;
};
