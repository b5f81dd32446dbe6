#pragma once
// The main window: the input pages on the left, the 3D view on the right, the menus and the
// status bar. The class only wires things together; what each part does lives in its own
// file:
//   MainWindow.cpp       creation, first activation, close and destruction
//   MainWindowPages.cpp  the widgets of the side panel, menus and status bar
//   RecordMapping.cpp    record <-> controls (SetData, GetData, UpdateUnits), the change cycle
//   PageHandlers.cpp     what each input control does (inlet rows, apex, type pages, ...)
//   ProjectCommands.cpp  New, Open, Reopen, Save, Save As, Exit, drag and drop
//   EditHistory.cpp      Undo and Redo of input edits
//   DialogLinks.cpp      the buttons and menu items that open dialogs
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/Crv.h"

class CPrebenchModel;
class CMillingResults;
class CTriangleMesh;
class ViewWidget;
class ViewButtons;
class StatusPanels;
class EditHistory;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class QEvent;
class QUrl;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // `args` are the command-line arguments after the program name; joined with blanks they
  // name the project opened at first activation.
  explicit TfrmMain(const QStringList& args = {}, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // --- What the commands, the dialogs and the view work on ---
  CPrebenchModel& Model() { return *model_; }
  CMillingResults& Results() { return *results_; }
  CTriangleMesh*& SimulationMesh() { return simulationMesh_; }
  std::vector<DCRV3>& WireContour() { return wireContour_; }
  ViewWidget* View3D() { return view_; }
  QString& ProjectFileName() { return projectFileName_; }
  QString& BaseDir() { return baseDir_; }
  QString& StlDir() { return stlDir_; }
  QString& PpDir() { return ppDir_; }
  QString& PpExt() { return ppExt_; }
  using QMainWindow::statusBar;
  StatusPanels* StatusPanelRow() { return statusPanels_; }

  QTimer* timMouseWheel = nullptr;  // 300 ms, disabled
  QTimer* timRadThread = nullptr;   // 200 ms, disabled: polls the milling jobs
  QTimer* timSimuThread = nullptr;  // 200 ms, disabled: polls the simulation jobs

  // --- Record <-> controls and the change cycle ---
  void SetData();
  void GetData();
  void UpdateUnits();
  // The change cycle. A null sender is an internal call: rebuild without redraw, and the
  // project counts as unmodified afterwards.
  void InputChanged(QObject* sender);
  void SetCaption();
  void UpdateChannelColors();
  bool Modified() const { return modified_; }
  bool Updating() const { return updating_; }

  // The first-activation work (project from the command line, update check); runs once.
  // Showing the window calls it; tests without a screen call it directly.
  void FirstActivation();

  // --- Project commands (File menu) ---
  void mnuFileNewClick();
  void mnuFileOpenClick();
  void mnuFileReopenThis(int index);
  void mnuFileSaveClick();
  void mnuFileSaveAsClick();
  void mnuFileExitClick();
  // Opens `path` as Open does after its dialog (with the save prompt).
  void OpenProjectWithPrompt(const QString& path);
  // Drag and drop: true when `urls` is one local .PRE file; Drop then opens it (deferred, so
  // the prompt does not run inside the drop).
  static bool IsDroppableProject(const QList<QUrl>& urls);
  void DropProject(const QList<QUrl>& urls);

  // --- Undo and Redo of input edits ---
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;

  // The file dialogs go through this so tests can answer them; it returns the chosen path
  // or an empty string for Cancel. `save` tells the save dialog from the open dialog.
  using FileDialogFn =
      std::function<QString(QWidget* parent, const QString& title, const QString& folder,
                            const QString& file, const QString& filter, bool save)>;
  FileDialogFn fileDialog;

  // The recent-files submenu ("Reopen Prebench ").
  QMenu* ReopenMenu() { return mnuFileReopen_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Creation, in MainWindow.cpp.
  void FormCreate();
  void FormActivate();
  void FormDestroy();
  // The files of the application folder that could not be used at start, each told once.
  void ReportUnusableFiles();
  // At close: asks for each such file whether the current values may replace it. false =
  // the user cancelled the close.
  bool AskToReplaceUnusableFiles();
  void ViewActivate();
  // Page builders, in MainWindowPages.cpp.
  void BuildSidePanel();
  QWidget* BuildJunctionPage();
  QWidget* BuildDeadEndPage();
  QWidget* BuildChannelPage();
  QWidget* BuildWireExportPage();
  QWidget* BuildHomePage();
  QWidget* BuildPrebenchPage();
  QWidget* BuildChannelsPage();
  QWidget* BuildInletOutletPage();
  QWidget* BuildScallopsPage();
  QWidget* BuildMillingPage();
  void BuildMenus();
  void BuildStatusBar();
  void ConnectInputs();
  // Change cycle pieces, in RecordMapping.cpp.
  void TypeDependentControls();
  void RebuildAndShow(QObject* sender);
  void DrawSketch();
  void ApexEntryMode();
  void ApplyRecordApexMode();
  void SetLength(QLineEdit* edit, double mm);
  // Page handlers, in PageHandlers.cpp.
  void cbInletClick(int row);
  void tbApexChange();
  void cbAngleOrHeightChange();
  void pcTypeChange();
  void InletOutletRun();
  void cbBlendClick();
  void rbConeOrRoofTopClick();
  void cbScallopsClick();
  void cbCustomScallopsClick();
  void edScallopUChange();
  void edScallopVChange();
  void panSetColor(int row);
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void mnuViewClick();
  void mnuViewGridClick();
  void mnuViewPointsClick();
  void mnuViewRenderClick();
  void SetApexLabel();
  // Dialog openers, in DialogLinks.cpp.
  void butOptionsClick();
  void butMachineManagerClick();
  void mnuViewSettingsClick();
  void mnuHelpAboutClick();
  void mnuHelpUpdatesClick();
  void UpdateCheckAtStart();
  // Project command pieces, in ProjectCommands.cpp.
  bool SavePrompt(const char* text);
  void LoadProject(const QString& path);
  void ShowLoadedRecord();
  void mnuFileClick();
  void RecentInit();
  void RecentTerm();
  QString AskFileName(const QString& title, const QString& filter, bool save);
  // Undo history, in EditHistory.cpp.
  void HistoryReset();
  void HistoryRecord();
  void HistoryRestore(bool undo);

  std::unique_ptr<CPrebenchModel> model_;
  std::unique_ptr<CMillingResults> results_;
  std::unique_ptr<EditHistory> history_;
  CTriangleMesh* simulationMesh_ = nullptr;
  std::vector<DCRV3> wireContour_;
  QStringList args_;
  QString projectFileName_, baseDir_, stlDir_, ppDir_, ppExt_;
  bool updating_ = false;
  bool modified_ = false;
  bool activated_ = false;
  bool activationDone_ = false;
  bool destroyed_ = false;
  std::vector<std::string> reported_;  // unusable files already told of
  bool exiting_ = false;
  const QEvent* lastKeyEvent_ = nullptr;  // the key press handled last (see eventFilter)
  quint64 lastKeyTime_ = 0;
  QKeyCombination lastKey_;

  // Side panel.
  ViewWidget* view_ = nullptr;
  QWidget* sidePanel_ = nullptr;
  QTabWidget* pcType = nullptr;
  QWidget* panBack = nullptr;
  QTabWidget* pcMain = nullptr;
  QLabel* imgSketch = nullptr;
  QWidget *tsJunction = nullptr, *tsDeadEnd = nullptr, *tsChannel = nullptr,
          *tsWireExport = nullptr;
  QWidget *tsHome = nullptr, *tsPrebench = nullptr, *tsChannels = nullptr, *tsInletOutlet = nullptr,
          *tsScallops = nullptr, *tsMilling = nullptr;
  // Junction and dead end.
  QLabel *lblDiameter = nullptr, *lblDrop = nullptr, *lblAngle = nullptr;
  QLineEdit* edD = nullptr;
  std::array<QCheckBox*, 8> cb{};
  std::array<QLineEdit*, 8> edDn{}, edVn{}, edEn{};
  std::array<QPushButton*, 8> panC{};
  QLabel *lblDiameterDE = nullptr, *lblDropDE = nullptr;
  QLineEdit* edDDE = nullptr;
  QLineEdit* edChannelOffset = nullptr;
  QLabel* lblChannelOffset = nullptr;
  // Home.
  QPushButton* butOptions = nullptr;
  ViewButtons* viewButtons_ = nullptr;
  // Prebench.
  QLabel *lblBaseDiameter = nullptr, *lblCylHeight = nullptr, *lblApex = nullptr;
  QLineEdit *edBaseDiameter = nullptr, *edAngleOrHeight = nullptr, *edCylHeight = nullptr;
  QComboBox* cbAngleOrHeight = nullptr;
  QSlider* tbApex = nullptr;
  QRadioButton *rbCone = nullptr, *rbRoofTop = nullptr;
  // Channels.
  QLineEdit *edDraftAngle = nullptr, *edHeight = nullptr;
  QRadioButton *rbFull = nullptr, *rbThreeQuarter = nullptr, *rbHalf = nullptr, *rbHeight = nullptr;
  // Inlet/Outlet.
  QCheckBox *cbBlend = nullptr, *cbStraightPipe = nullptr, *cbConstDiameter = nullptr;
  QLabel *lblInletPct = nullptr, *lblOutletPct = nullptr;
  QLineEdit *edInletPct = nullptr, *edOutletPct = nullptr;
  // Scallops.
  QCheckBox *cbScallops = nullptr, *cbCustomScallops = nullptr;
  QLabel *lblScallopU = nullptr, *lblScallopV = nullptr;
  QLineEdit *edScallopU = nullptr, *edScallopV = nullptr;
  // Milling.
  QCheckBox* cbMillPerimeter = nullptr;
  QLabel* lblBlockThickness = nullptr;
  QLineEdit* edBlockThickness = nullptr;
  QRadioButton *rbSpiralMilling = nullptr, *rbChannelMilling = nullptr;
  QPushButton *butMachineManager = nullptr, *butCalcMilling = nullptr, *butSimulate = nullptr;
  QToolButton* butPP = nullptr;
  // Menus and status bar.
  QMenu *mnuFile_ = nullptr, *mnuFileReopen_ = nullptr, *mnuView_ = nullptr;
  QAction *mnuFileSaveAs = nullptr, *mnuFileSave = nullptr, *mnuFileExportPrebench = nullptr;
  QAction *mnuViewGrid = nullptr, *mnuViewPoints = nullptr, *mnuViewRender = nullptr;
  QAction *mnuEditUndo = nullptr, *mnuEditRedo = nullptr;
  std::array<QAction*, 25> reopenItems_{};
  StatusPanels* statusPanels_ = nullptr;
};
