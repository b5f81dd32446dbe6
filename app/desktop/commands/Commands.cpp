/*
 * Builds the command objects for one main window. A host adapter hands the window's view, model,
 * results, simulation data, folders and timers to the main commands. Those commands then connect
 * themselves to the window's controls. The sheet commands work on the window directly and connect
 * their own menu items.
 */
#include "app/desktop/commands/Commands.h"

#include <memory>

#include "app/desktop/commands/CommandHost.h"
#include "app/desktop/commands/MainCommands.h"
#include "app/desktop/commands/SheetCommands.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"

namespace {

// The main window as the commands see it.
class MainWindowHost final : public CommandHost {
 public:
  // Holds only a reference to the window. The MainCommands that owns this adapter is the window's
  // child, so both end together.
  explicit MainWindowHost(TfrmMain& window) : w_(window) {}
  QMainWindow* Window() override { return &w_; }
  QWidget* View() override { return w_.View3D(); }
  CPrebenchModel& Model() override { return w_.Model(); }
  CMillingResults& Results() override { return w_.Results(); }
  // Returns a reference to the window's own pointer, so a command can replace or clear the
  // simulation mesh the window holds.
  CTriangleMesh*& SimulationMesh() override { return w_.SimulationMesh(); }
  std::vector<DCRV3>& WireContour() override { return w_.WireContour(); }
  void Redraw() override { View_Redraw(); }
  void FrameAll() override { View_ZoomAllModel(); }
  QString& StlDir() override { return w_.StlDir(); }
  QString& PpDir() override { return w_.PpDir(); }
  QTimer* RadTimer() override { return w_.timRadThread; }
  QTimer* SimuTimer() override { return w_.timSimuThread; }

 private:
  TfrmMain& w_;
};

}  // namespace

void commands_Install(TfrmMain& window) {
  // Owned by the window (its QObject parent).
  auto* commands = new MainCommands(std::make_unique<MainWindowHost>(window));
  commands->Connect();
  (new SheetCommands(window))->Connect();
}
