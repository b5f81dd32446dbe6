#pragma once
// The main window's work commands: Calculate Milling, Post Process and Edit file, Simulate
// Results, Export Simulation, Export Prebench, the Wire Export page and Help. One object per
// window, connected to the window's controls by their object names.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "geometry/Crv.h"
#include "simulation/SimuRun.h"

class CommandHost;
class QLabel;
struct BASE;

class MainCommands : public QObject {
  Q_OBJECT
 public:
  explicit MainCommands(CommandHost& host);
  // Keeps the host alive as long as the commands.
  explicit MainCommands(std::unique_ptr<CommandHost> host);
  ~MainCommands() override;

  // Connects the handlers to the window's buttons, menu items, edit and timers.
  void Connect();

  // True while a calculation, simulation or contour runs.
  bool Busy() const { return busy_; }
  // The last message the post processor put in the status bar (tests).
  const QString& LastEstimate() const { return lastEstimate_; }
  // Folder the help file is looked for in (default: the executable's folder).
  void SetHelpFolder(const QString& folder) { helpFolder_ = folder; }

 public slots:
  void butCalcMillingClick();
  void timRadThreadTimer();
  void popPPPostprocesClick();
  void popPPEditClick();
  void butSimulateClick();
  void timSimuThreadTimer();
  void mnuFileExportSimuClick();
  void mnuFileExportClick();
  void butPrebenchDXFClick();
  void butChannelContourClick();
  void edChannelOffsetChange();
  void mnuHelpClick();
  // View > Colour Simulation by Deviation: the simulated stock in the colours of its
  // deviation from the part, a legend on the view and the figures in the status bar.
  void mnuViewDeviationClick();

 signals:
  // The jobs polled by a timer have ended (finished or aborted).
  void radEnded();
  void simuEnded();

 private:
  // The compensation of Calculate Milling: jobs started, polled by timRadThread while the
  // window runs, joined. true = failed or aborted (path empty).
  bool CompensateWithTimer(BASE& b, const std::string& text, std::vector<DCRV3>& path);
  // Runs `work` with the window guarded against input; false when busy already.
  bool RunGuarded(const std::function<void()>& work);
  void StatusMessage(const QString& text);
  // Colours the simulation mesh when the menu item is checked; drops the colours otherwise.
  void ApplyDeviation();

  std::unique_ptr<CommandHost> ownedHost_;
  CommandHost& host_;
  bool busy_ = false;
  bool radEnded_ = false;
  bool simuEnded_ = false;
  int simuState_ = 0;    // SimuPoll of the last tick
  QString lastPpFile_;   // kept while the program runs
  QString lastWritten_;  // last G-code file written, proposed by Edit file...
  QString lastEstimate_;
  QString helpFolder_;
  SIMU_PLACEMENT simuPlacement_;  // where the last simulation put its stock
  std::vector<std::unique_ptr<CTriangleMesh>> deviation_;
  const CTriangleMesh* deviationOf_ = nullptr;
  QLabel* legend_ = nullptr;
};
