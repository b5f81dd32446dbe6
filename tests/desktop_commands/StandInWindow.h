#pragma once
// A small window with the controls the work commands connect to (named as on the main
// window) and the state they read, so the handlers run against real widgets, timers and
// engine records without the full main window.
#include <QMainWindow>
#include <QTimer>
#include <string>
#include <vector>

#include "app/desktop/commands/CommandHost.h"
#include "cam/MillingResults.h"
#include "model/PrebenchModel.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class MainCommands;

class StandInWindow : public QMainWindow, public CommandHost {
 public:
  StandInWindow();
  ~StandInWindow() override;

  // Opens a project the way the window does (milling values from the tool, record through
  // the form's rules, rebuild) and fills the form's edits.
  bool Open(const std::string& project);

  QMainWindow* Window() override { return this; }
  QWidget* View() override { return view; }
  CPrebenchModel& Model() override { return model; }
  CMillingResults& Results() override { return results; }
  CTriangleMesh*& SimulationMesh() override { return simulation; }
  std::vector<DCRV3>& WireContour() override { return wireContour; }
  void Redraw() override { ++redraws; }
  QString& StlDir() override { return stlDir; }
  QString& PpDir() override { return ppDir; }
  QTimer* RadTimer() override { return &timRadThread; }
  QTimer* SimuTimer() override { return &timSimuThread; }

  CPrebenchModel model;
  CMillingResults results;
  CTriangleMesh* simulation = nullptr;
  std::vector<DCRV3> wireContour;
  QString stlDir, ppDir;
  QTimer timRadThread, timSimuThread;
  int redraws = 0;

  QWidget* view;
  QPushButton *butCalcMilling, *butSimulate, *butPrebenchDXF, *butChannelContour;
  QCheckBox* cbScallops;
  QLineEdit *edChannelOffset, *edBlockThickness;
  QAction *popPPPostproces, *popPPEdit, *mnuFileExportSimu, *mnuFileExportPrebench, *mnuHelp;
  MainCommands* commands;
};
