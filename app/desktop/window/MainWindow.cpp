// The main window's life: creation in its fixed order, first activation, the close request
// and destruction, plus the signal wiring of the input controls.
#include "app/desktop/window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/commands/Commands.h"
#include "app/desktop/frontend/QtFrontEnd.h"
#include "app/desktop/frontend/StatusPanels.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/App.h"
#include "app/desktop/window/EditHistory.h"
#include "app/desktop/window/RecentFiles.h"
#include "app/desktop/window/ViewLinks.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/FileIO.h"
#include "core/RecordRead.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"

namespace {

// The timer is left stopped with only its interval set, so it fires only once other code starts
// it.
QTimer* NewTimer(QObject* parent, const char* name, int ms) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(ms);
  timer->stop();
  return timer;
}

// A folder setting: stored relative to the home folder unless it is absolute.
QString FolderSetting(const char* key, const char* def) {
  // A stored relative value such as "Bases" becomes that name under the home folder; an absolute
  // path is returned unchanged.
  const QString stored = QString::fromStdString(reg_Get(key, std::string(def)));
  if (QDir::isAbsolutePath(stored)) return stored;
  return QDir::home().filePath(stored);
}

}  // namespace

// The model, results and history are made in the initialiser list because FormCreate, called at
// the end of the body, already reads and rebuilds them. The side panel, menus and status bar must
// be built before ConnectInputs wires their controls.
TfrmMain::TfrmMain(const QStringList& args, QWidget* parent)
    : QMainWindow(parent),
      model_(std::make_unique<CPrebenchModel>()),
      results_(std::make_unique<CMillingResults>()),
      history_(std::make_unique<EditHistory>()),
      args_(args) {
  setObjectName("frmMain");
  timMouseWheel = NewTimer(this, "timMouseWheel", 300);
  timRadThread = NewTimer(this, "timRadThread", 200);
  timSimuThread = NewTimer(this, "timSimuThread", 200);
  // The results free the simulation mesh through the window that owns it. Nulling the pointer at
  // the same moment matters because the view reads the mesh through this member's address.
  results_->releaseSimulation = [this] {
    delete simulationMesh_;
    simulationMesh_ = nullptr;
  };
  results_->redraw = [] { View_Redraw(); };

  BuildSidePanel();
  BuildMenus();
  BuildStatusBar();
  ConnectInputs();
  setAcceptDrops(true);
  // This size is in place before FormCreate, whose View_Init places the window.
  resize(1400, 900);
  FormCreate();
  commands_Install(*this);
}

TfrmMain::~TfrmMain() {
  // The filter is removed before FormDestroy so that no key reaches the window while it is torn
  // down.
  if (qApp) qApp->removeEventFilter(this);
  FormDestroy();
}

void TfrmMain::FormCreate() {
  // 1. Activation is routed through changeEvent/showEvent.
  // 2. The orange strip; page "Home".
  QPalette strip = panBack->palette();
  strip.setColor(QPalette::Window, QColor(255, 165, 0));
  panBack->setPalette(strip);
  pcMain->setCurrentWidget(tsHome);
  // 3. The view.
  View_Init(this, view_);
  // The scene holds pointers to members of this window, and for the simulation mesh the address of
  // the pointer. The view therefore sees whichever mesh simulationMesh_ holds when it paints.
  VIEW_SCENE scene;
  scene.model = model_.get();
  scene.results = results_.get();
  scene.simulation = &simulationMesh_;
  scene.wireContour = &wireContour_;
  View_SetScene(scene);
  // 4. Progress bar over panel 4, hints in panel 5.
  pbarStatus_Alloc(statusPanels_, 4, false, true);
  DisplayHint_Init(statusPanels_);
  // 5. Settings.
  reg_Init();
  baseDir_ = FolderSetting(regkey::BaseDir, regdef::BaseDir);
  stlDir_ = FolderSetting(regkey::StlDir, regdef::StlDir);
  ppDir_ = FolderSetting(regkey::PpDir, regdef::PpDir);
  ppExt_ = QString::fromStdString(reg_Get(regkey::PpExt, std::string(regdef::PpExt)));
  Metric = reg_Get(regkey::Metric, regdef::Metric);
  // 6. Default tool.
  cnc.LoadCncParmDefaults();
  // 7. Recent files.
  RecentInit();
  // 8. Caption, before and after the title gets its version.
  SetCaption();
  // The caption is set once with the plain title and again after the version is added, so the
  // caption ends up showing the version.
  app_SetTitle(app_TitleWithVersion());
  SetCaption();
  // 9. The view's start state.
  view_StartState();
  // 10. Default prebench.
  model_->ReleaseMeshes();
  // When ch_LoadDefaults returns true, ch_Default fills the record instead.
  if (ch_LoadDefaults(model_->base)) ch_Default(model_->base);
  // 11. Machine header and tail.
  mac_Load();
  // 12.-14.
  ApplyRecordApexMode();
  // The type is set after the defaults load, so every start shows a junction whatever the stored
  // defaults held.
  model_->base.type = BT_Junction;
  cbScallops->setToolTip("Default area is Along=14 and Across=7 times tool radius");
  // 15.-17.
  UpdateUnits();
  // A null sender runs the change cycle without recording a step or marking the project modified.
  // The history is reset afterwards, so this rebuilt state is the one there is no undoing past.
  InputChanged(nullptr);
  View_ZoomAll(model_->base.min, model_->base.max);
  View_Redraw();
  HistoryReset();
  // The filter is installed last, so key handling starts only once the window is fully set up.
  qApp->installEventFilter(this);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window can be shown again after a hide; only the first show schedules activation. The zero
  // timer runs it from the event loop after this event has finished.
  if (activated_) return;
  activated_ = true;
  // After the window is on screen, as the first activation of the original does.
  QTimer::singleShot(0, this, [this] { FirstActivation(); });
}

void TfrmMain::FirstActivation() {
  // This guard keeps FormActivate to a single run even if FirstActivation is called again.
  if (activationDone_) return;
  activationDone_ = true;
  FormActivate();
}

void TfrmMain::FormActivate() {
  ReportUnusableFiles();
  // A path with blanks split by the shell comes back whole. A project that cannot be read
  // is reported and does not lend its name to the defaults shown instead, so that a save
  // cannot put them over it.
  if (!args_.isEmpty()) LoadProject(args_.join(' '));
  UpdateCheckAtStart();
}

void TfrmMain::ReportUnusableFiles() {
  for (const HELD_FILE& f : div_HeldFiles()) {
    // reported_ makes each held file's message appear once, however often this runs.
    if (std::find(reported_.begin(), reported_.end(), f.path) != reported_.end()) continue;
    reported_.push_back(f.path);
    eah_Message(div_UnusableAppFileText(f.path, f.reason));
  }
}

bool TfrmMain::AskToReplaceUnusableFiles() {
  for (const HELD_FILE& f : div_HeldFiles()) {
    const MsgResult answer =
        eah_Ask("The file " + f.path + " could not be used when the program started (" + f.reason +
                    ") and has been left as it is.\n\nReplace it with the values in use now?",
                "File left unchanged", MsgButtons::YesNoCancel, MsgIcon::Warning, MsgResult::No);
    // Cancel on any file stops at once and returns false, which closeEvent takes as a refusal to
    // close. Yes releases that file; No leaves it held and goes on to the next.
    if (answer == MsgResult::Cancel) return false;
    if (answer == MsgResult::Yes) div_ReleaseFile(f.path);
  }
  return true;
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange arrives both when the window gains and when it loses focus; only gaining it
  // runs ViewActivate.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ViewActivate();
}

void TfrmMain::ViewActivate() { view_ActivateWindow(this); }

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The question is asked only for a project that has a file name and changes, and only while
  // exiting_ is unset. An untitled project closes without it.
  if (!exiting_ && !projectFileName_.isEmpty() && modified_) {
    const MsgResult answer = eah_Ask("Save changes to project before closing?", "Project changed",
                                     MsgButtons::YesNoCancel, MsgIcon::Warning, MsgResult::Cancel);
    if (answer == MsgResult::Cancel) {
      event->ignore();
      return;
    }
    // b_SaveBase returns true when writing failed, which keeps the window open below.
    if (answer == MsgResult::Yes && b_SaveBase(model_->base, projectFileName_.toStdString())) {
      // Closing now would lose the changes without the user knowing.
      eah_Message("The prebench could not be saved to " + projectFileName_.toStdString() +
                  "; the window stays open.");
      event->ignore();
      return;
    }
  }
  // The held files are asked about even after a successful save, and Cancel here also keeps the
  // window open.
  if (!AskToReplaceUnusableFiles()) {
    event->ignore();
    return;
  }
  event->accept();
}

void TfrmMain::FormDestroy() {
  // destroyed_ makes the teardown run at most once.
  if (destroyed_) return;
  destroyed_ = true;
  // The controls are read into the record first, so the defaults saved next hold what the user
  // last typed.
  GetData();
  ch_SaveAsDefault(model_->base);
  results_->ClearResults(false);
  results_->ClearLayerBases();
  delete simulationMesh_;
  simulationMesh_ = nullptr;
  modified_ = false;
  DisplayHint_Term();
  pbarStatus_Alloc(nullptr, 4, false, true);
  reg_Set(regkey::BaseDir, baseDir_.toStdString());
  reg_Set(regkey::StlDir, stlDir_.toStdString());
  reg_Set(regkey::PpExt, ppExt_.toStdString());
  reg_Set(regkey::PpDir, ppDir_.toStdString());
  RecentTerm();
  // Every reg_Set and mac_Save come before reg_Term, matching the order reg_Init was given ahead
  // of the reads in FormCreate.
  reg_Set(regkey::Metric, Metric);
  mac_Save();
  reg_Term();
  View_Term();
}

void TfrmMain::ConnectInputs() {
  // Plain inputs: every change runs the change cycle with the control as sender.
  std::vector<QLineEdit*> edits = {edD,         edDDE,           edBaseDiameter, edAngleOrHeight,
                                   edCylHeight, edDraftAngle,    edHeight,       edInletPct,
                                   edOutletPct, edBlockThickness};
  // Eight channels with three edits each add 24 to the ten fixed edits, 34 in all.
  for (int i = 0; i < 8; ++i) {
    edits.push_back(edDn[i]);
    edits.push_back(edVn[i]);
    edits.push_back(edEn[i]);
  }
  for (QLineEdit* e : edits)
    connect(e, &QLineEdit::textChanged, this, [this, e] { InputChanged(e); });
  // edOutletPct runs the cycle on each text change and again when editing finishes. The second run
  // records no step when nothing changed, because Record skips an image equal to the current one.
  connect(edOutletPct, &QLineEdit::editingFinished, this, [this] { InputChanged(edOutletPct); });
  for (QRadioButton* rb :
       {rbFull, rbThreeQuarter, rbHalf, rbHeight, rbSpiralMilling, rbChannelMilling})
    connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
      if (on) InputChanged(rb);
    });
  connect(cbMillPerimeter, &QCheckBox::toggled, this, [this] { InputChanged(cbMillPerimeter); });

  // Inputs with handlers of their own (PageHandlers.cpp).
  for (int i = 0; i < 8; ++i) {
    // The channel index is captured by value, so each of the eight connections keeps its own
    // index.
    connect(cb[i], &QCheckBox::toggled, this, [this, i] { cbInletClick(i); });
    connect(panC[i], &QPushButton::clicked, this, [this, i] { panSetColor(i); });
  }
  connect(tbApex, &QSlider::valueChanged, this, [this] { tbApexChange(); });
  connect(cbAngleOrHeight, &QComboBox::currentIndexChanged, this,
          [this] { cbAngleOrHeightChange(); });
  connect(pcType, &QTabWidget::currentChanged, this, [this] { pcTypeChange(); });
  connect(cbStraightPipe, &QCheckBox::toggled, this, [this] { InletOutletRun(); });
  connect(cbConstDiameter, &QCheckBox::toggled, this, [this] { InletOutletRun(); });
  connect(cbBlend, &QCheckBox::toggled, this, [this] { cbBlendClick(); });
  for (QRadioButton* rb : {rbCone, rbRoofTop})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbConeOrRoofTopClick();
    });
  connect(cbScallops, &QCheckBox::toggled, this, [this] { cbScallopsClick(); });
  connect(cbCustomScallops, &QCheckBox::toggled, this, [this] { cbCustomScallopsClick(); });
  connect(edScallopU, &QLineEdit::textChanged, this, [this] { edScallopUChange(); });
  connect(edScallopV, &QLineEdit::textChanged, this, [this] { edScallopVChange(); });

  // Buttons and menus that open dialogs (DialogLinks.cpp).
  connect(butOptions, &QPushButton::clicked, this, [this] { butOptionsClick(); });
  connect(butMachineManager, &QPushButton::clicked, this, [this] { butMachineManagerClick(); });
  // Actions are found by object name, so these names must match those the menus were built with.
  auto action = [this](const char* name) { return findChild<QAction*>(name); };
  connect(action("mnuViewSettings"), &QAction::triggered, this, [this] { mnuViewSettingsClick(); });
  connect(action("mnuHelpAbout"), &QAction::triggered, this, [this] { mnuHelpAboutClick(); });
  connect(action("mnuHelpUpdates"), &QAction::triggered, this, [this] { mnuHelpUpdatesClick(); });

  // View menu switches.
  connect(mnuView_, &QMenu::aboutToShow, this, [this] { mnuViewClick(); });
  connect(mnuViewGrid, &QAction::triggered, this, [this] { mnuViewGridClick(); });
  connect(mnuViewPoints, &QAction::triggered, this, [this] { mnuViewPointsClick(); });
  connect(mnuViewRender, &QAction::triggered, this, [this] { mnuViewRenderClick(); });

  // Project commands (ProjectCommands.cpp) and the edit history.
  connect(mnuFile_, &QMenu::aboutToShow, this, [this] { mnuFileClick(); });
  connect(action("mnuFileNew"), &QAction::triggered, this, [this] { mnuFileNewClick(); });
  connect(action("mnuFileOpen"), &QAction::triggered, this, [this] { mnuFileOpenClick(); });
  connect(mnuFileSaveAs, &QAction::triggered, this, [this] { mnuFileSaveAsClick(); });
  connect(mnuFileSave, &QAction::triggered, this, [this] { mnuFileSaveClick(); });
  connect(action("mnuFileExit"), &QAction::triggered, this, [this] { mnuFileExitClick(); });
  for (QAction* item : reopenItems_)
    connect(item, &QAction::triggered, this,
            [this, item] { mnuFileReopenThis(item->data().toInt()); });
  connect(mnuEditUndo, &QAction::triggered, this, [this] { Undo(); });
  connect(mnuEditRedo, &QAction::triggered, this, [this] { Redo(); });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A release clears the remembered press, so the next press of the same key is never taken for
  // one already handled.
  if (type == QEvent::KeyRelease) lastKeyEvent_ = nullptr;
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only keys aimed at widgets inside this window count; dialogs and other windows keep their own
  // keys.
  if (widget == nullptr || widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool undo = key->matches(QKeySequence::Undo);
  // Ctrl+Shift+Z also counts as Redo, whatever the platform's standard Redo key is.
  const bool redo =
      key->matches(QKeySequence::Redo) ||
      (key->key() == Qt::Key_Z && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier));
  if (type == QEvent::ShortcutOverride) {
    // The edits have a text undo of their own; the record's undo is the one that counts.
    if (undo || redo) {
      // Accepting the override makes Qt deliver these keys as a key press instead of a shortcut,
      // and the key press branch below then handles them.
      event->accept();
      return true;
    }
    return false;
  }
  // A key press travels up from the focused widget; handle it at its first receiver only.
  if (event == lastKeyEvent_ && key->timestamp() == lastKeyTime_ &&
      key->keyCombination() == lastKey_)
    return false;
  lastKeyEvent_ = event;
  lastKeyTime_ = key->timestamp();
  lastKey_ = key->keyCombination();
  if (undo || redo) {
    if (undo)
      Undo();
    else
      Redo();
    // Returning true keeps the focused widget from also acting on the key.
    return true;
  }
  // Every other key goes to FormKeyDown and then on to its widget.
  FormKeyDown(key->key(), key->modifiers());
  return false;
}

bool TfrmMain::IsDroppableProject(const QList<QUrl>& urls) {
  // Exactly one local file whose name ends in .PRE, in any case, is accepted: "part.pre"
  // qualifies, while two files or a remote URL do not.
  return urls.size() == 1 && urls[0].isLocalFile() &&
         urls[0].toLocalFile().endsWith(".PRE", Qt::CaseInsensitive);
}

void TfrmMain::DropProject(const QList<QUrl>& urls) {
  if (!IsDroppableProject(urls)) return;
  const QString path = urls[0].toLocalFile();
  // The open is deferred to the event loop, so any prompt it shows runs after the drop event has
  // returned.
  QTimer::singleShot(0, this, [this, path] { OpenProjectWithPrompt(path); });
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  // Without this acceptance the drag shows no drop target and dropEvent is not sent.
  if (IsDroppableProject(event->mimeData()->urls())) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  if (!IsDroppableProject(event->mimeData()->urls())) return;
  event->acceptProposedAction();
  DropProject(event->mimeData()->urls());
}
