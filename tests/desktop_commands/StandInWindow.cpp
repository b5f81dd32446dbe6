/*
 * Builds a small main window whose widgets and menu actions carry the main window's object names,
 * then hands itself to MainCommands as the command host. The constructor creates every control,
 * menu action, timer and results callback before MainCommands is built and connected, so all of
 * them exist when the commands take the window. Open loads a project the way the window does and
 * fills the form's edits. Redraw only counts calls, and the destructor frees the commands and any
 * simulation mesh still held.
 */
#include "tests/desktop_commands/StandInWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/commands/MainCommands.h"
#include "cam/Cnc.h"
#include "core/Units.h"

StandInWindow::StandInWindow() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  // Gives each widget its object name, stacks it in the one vertical layout and returns it with
  // its own type, so the typed member can keep it.
  auto add = [&](auto* w, const char* name) {
    w->setObjectName(name);
    layout->addWidget(w);
    return w;
  };
  view = add(new QWidget(central), "view3D");
  view->setMinimumSize(200, 150);
  butCalcMilling = add(new QPushButton("Calculate Milling", central), "butCalcMilling");
  butSimulate = add(new QPushButton("Simulate Results", central), "butSimulate");
  butPrebenchDXF = add(new QPushButton("Prebench DXF", central), "butPrebenchDXF");
  butChannelContour = add(new QPushButton("Channel DXF", central), "butChannelContour");
  cbScallops = add(new QCheckBox("Remove Scallops", central), "cbScallops");
  edChannelOffset = add(new QLineEdit(central), "edChannelOffset");
  edBlockThickness = add(new QLineEdit(central), "edBlockThickness");
  setCentralWidget(central);

  QMenu* file = menuBar()->addMenu("File");
  auto action = [&](QMenu* menu, const char* text, const char* name) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
  };
  mnuFileExportSimu = action(file, "Export Simulation...", "mnuFileExportSimu");
  mnuFileExportPrebench = action(file, "Export Prebench ...", "mnuFileExportPrebench");
  mnuFileExportPrebench->setShortcut(QKeySequence("Ctrl+E"));
  QMenu* pp = menuBar()->addMenu("Post Process");
  popPPPostproces = action(pp, "Post process ...", "popPPPostproces");
  popPPEdit = action(pp, "Edit file...", "popPPEdit");
  QMenu* help = menuBar()->addMenu("Help");
  mnuHelp = action(help, "Help on VORN Base", "mnuHelp");
  mnuHelp->setShortcut(QKeySequence(Qt::Key_F1));

  // Both timers get a 200 ms interval here but are not started.
  timRadThread.setInterval(200);
  timSimuThread.setInterval(200);
  // Releasing the simulation through the results record deletes the mesh and nulls the pointer, so
  // a later release or the destructor's delete finds null instead of a freed mesh.
  results.releaseSimulation = [this] {
    delete simulation;
    simulation = nullptr;
  };
  // Redraw only increments redraws, so a test can count how often a command asked for one.
  results.redraw = [this] { Redraw(); };

  // Built last, after every control, timer and callback above exists, because it takes the whole
  // window as its host.
  commands = new MainCommands(*this);
  commands->Connect();
}

// Deleting a null simulation is a no-op, so this holds whether or not a mesh was made.
StandInWindow::~StandInWindow() {
  delete commands;
  delete simulation;
}

bool StandInWindow::Open(const std::string& project) {
  // The tool record is reset to its defaults and its milling values are copied into the model
  // before the project opens.
  cnc.LoadCncParmDefaults();
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  // A non-zero result from model.Open means it failed, and so does any rebuild outcome other than
  // Rebuilt.
  if (model.Open(project)) return false;
  PREBENCH_INPUT input = model.SetData(true);
  if (model.InputChanged(&input) != MODEL_REBUILD::Rebuilt) return false;
  cbScallops->setChecked(model.base.scallops);
  // Lengths are shown through Units_curr, in the unit currently chosen.
  edChannelOffset->setText(QString::fromStdString(Units_curr(model.base.channelOffset)));
  edBlockThickness->setText(QString::fromStdString(Units_curr(model.base.blockThickness)));
  // Results and the wire contour are cleared so nothing from an earlier project stays on show.
  results.ClearResults(false);
  wireContour.clear();
  return true;
}
