// Simulate Results (jobs polled by timSimuThread), Export Simulation and Export Prebench.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/commands/CommandHost.h"
#include "app/desktop/commands/FileDialogs.h"
#include "app/desktop/commands/MainCommands.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/FrontEnd.h"
#include "export/ExportPrebench.h"
#include "export/Stl.h"
#include "model/PrebenchModel.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"

// Refuses to start while a command is busy, a milling calculation runs or a simulation is already
// running. An older simulated mesh is deleted and the view redrawn first, so a surface of an
// earlier path is never left on screen during or after the new run.
void MainCommands::butSimulateClick() {
  CMillingResults& results = host_.Results();
  if (busy_ || results.calculating || simu_Running()) return;
  if (results.mainPath.empty()) {
    Explain("There is no tool path to simulate yet: run Calculate Milling first.");
    return;
  }
  CTriangleMesh*& mesh = host_.SimulationMesh();
  if (mesh) {
    delete mesh;
    mesh = nullptr;
    host_.Redraw();
  }
  const BASE& b = host_.Model().base;
  // Copied before the guarded run because simu_Finish needs the same radius and height at the end.
  const double radius = b.radius, height = b.height;
  RunGuarded([&] {
    // A true result from simu_Start leaves the lambda before any polling, so the mesh stays empty.
    if (simu_Start(results.mainPath, radius, simu_ResolutionSetting(), cnc)) return;
    // Reset before the timers start so that an end recorded by a previous run is not taken for
    // this one.
    simuEnded_ = false;
    simuState_ = static_cast<int>(SimuPoll::Running);
    QCoreApplication::processEvents();
    // The nested loop keeps the window handling events until timSimuThreadTimer emits simuEnded
    // and quits it.
    QEventLoop loop;
    connect(this, &MainCommands::simuEnded, &loop, &QEventLoop::quit);
    // The timer polls and moves the bars; the jobs' end is taken at once, not at its next tick.
    QTimer doneCheck;
    doneCheck.setInterval(kSimuDoneCheck);
    connect(&doneCheck, &QTimer::timeout, this, [this] {
      // Calls the poll directly once all threads are done, instead of waiting for the next tick of
      // the slower poll timer; simuEnded_ keeps it from reporting twice.
      if (simu_Running() && !simuEnded_ && simu_ThreadsDone()) timSimuThreadTimer();
    });
    doneCheck.start();
    host_.SimuTimer()->start();
    // If the end was already taken, exec is skipped: the quit has already been sent and would not
    // reach a loop started afterwards.
    if (!simuEnded_) loop.exec();
    // Only a Finished poll builds the mesh; any other end leaves SimulationMesh null.
    if (simuState_ != static_cast<int>(SimuPoll::Finished)) return;
    host_.SimulationMesh() = simu_Finish(radius, height, &simuPlacement_);
  });
  // Runs whether or not a mesh was made.
  ApplyDeviation();
  host_.FrameAll();
}

// Each tick stops the timer, polls once and restarts it only while the jobs still run, so polls
// never overlap and none follows the end.
void MainCommands::timSimuThreadTimer() {
  host_.SimuTimer()->stop();
  if (!simu_Running() || simuEnded_) return;
  const SimuPoll state = simu_Poll();
  if (state == SimuPoll::Running) {
    host_.SimuTimer()->start();
    return;
  }
  simuState_ = static_cast<int>(state);
  simuEnded_ = true;
  emit simuEnded();
}

namespace {

// The STL save dialog of both exports; remembers the folder. Empty when cancelled.
QString AskStlFile(CommandHost& host, const char* title) {
  FILE_DIALOG d;
  d.title = title;
  d.filter = "StereoLithography file (*.STL)";
  d.defaultSuffix = "STL";
  d.folder = host.StlDir();
  const QString chosen = cmd_AskFileName(host.Window(), d);
  // The folder is remembered only when a file was chosen.
  if (!chosen.isEmpty()) host.StlDir() = QFileInfo(chosen).absolutePath();
  return chosen;
}

}  // namespace

void MainCommands::mnuFileExportSimuClick() {
  if (busy_) return;
  if (!host_.SimulationMesh()) {
    Explain("There is no simulated surface to export yet: run Simulate first.");
    return;
  }
  const QString file = AskStlFile(host_, "Save simulated surface");
  if (file.isEmpty()) return;
  // A true result from SaveAsStlBinary is taken as a failed write.
  if (SaveAsStlBinary(file.toStdString(), host_.SimulationMesh())) {
    eah_Message("Can't write file:\n" + file.toStdString());
  }
}

void MainCommands::mnuFileExportClick() {
  const BASE& b = host_.Model().base;
  // Without a prebench surface the export does nothing and shows no message.
  if (busy_ || !b.surface) return;
  const QString file = AskStlFile(host_, "Save surface");
  if (file.isEmpty()) return;
  if (ExportPrebench(b, file.toStdString())) {
    eah_Message("Can't write file:\n" + file.toStdString());
  }
}
