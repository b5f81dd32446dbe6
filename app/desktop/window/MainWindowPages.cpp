// The widgets of the main window: side panel pages, menus and the status bar. Captions and
// object names are the ones the rest of the program (and its manual) refers to.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/desktop/frontend/StatusPanels.h"
#include "app/desktop/view/ViewButtons.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "app/desktop/window/RecentFiles.h"

namespace {

// Fixed width of the side panel. The view gets all remaining horizontal space because
// BuildSidePanel adds it with stretch 1, so widening the window only widens the view.
constexpr int kSidePanelWidth = 480;
// Largest side of the square sketch label. FitSketchToScreen can shrink the sketch below this but
// never makes it larger.
constexpr int kSketchSize = 260;

// Sets the object name and hands back the same pointer with its own type. This lets creation,
// naming and member assignment fit in one expression: Named(new QSlider(...), "tbApex") still
// yields a QSlider*.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Every numeric input is right-aligned with a fixed width, 90 px unless the caller asks otherwise.
// The junction grid passes 70 or 80 so its columns line up.
QLineEdit* NewEdit(QWidget* parent, const QString& name, int width = 90) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  edit->setAlignment(Qt::AlignRight);
  return edit;
}

// Used for the outlet row's angle and drop. They always read "0", are read-only and disabled, so
// the user can never type into them.
QLineEdit* FixedZero(QWidget* parent, const char* name) {
  QLineEdit* edit = NewEdit(parent, name, 70);
  edit->setText("0");
  edit->setReadOnly(true);
  edit->setEnabled(false);
  return edit;
}

// A null name leaves the object name unset. Every call in this file passes one.
QLabel* NewLabel(QWidget* parent, const QString& text, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  if (name) label->setObjectName(name);
  return label;
}

// Pages are created without a parent. addTab in BuildSidePanel reparents each page into its tab
// widget, which from then on owns and deletes it.
QWidget* NewPage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  return page;
}

// A row of "label ... edit" inside a form, with the label kept for relabelling.
QLineEdit* FormRow(QFormLayout* form, QWidget* page, QLabel*& label, const char* labelName,
                   const char* editName, const QString& caption) {
  // The label comes back through the reference, so the caller's member (lblBaseDiameter,
  // lblScallopU, ...) points at it and can be relabelled later.
  label = NewLabel(page, caption, labelName);
  QLineEdit* edit = NewEdit(page, editName);
  form->addRow(label, edit);
  return edit;
}

}  // namespace

// The central widget is a row with the fixed-width side panel on the left and the 3D view on the
// right. The side panel is a column: type tabs, a thin strip, main tabs, then the sketch.
void TfrmMain::BuildSidePanel() {
  auto* central = new QWidget(this);
  central->setObjectName("centralWidget");
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  sidePanel_ = Named(new QWidget(central), "panSide");
  sidePanel_->setFixedWidth(kSidePanelWidth);
  auto* column = new QVBoxLayout(sidePanel_);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(0);

  // The view must exist before the pages are built. BuildHomePage passes view_ to ViewButtons, so
  // building the pages first would hand it a null pointer.
  view_ = Named(new ViewWidget(central), "View3D");
  view_->setMinimumSize(200, 200);
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  // The tab order here fixes the tab indexes: Junction 0, Dead End 1, Channel 2, Wire Export 3.
  pcType = Named(new QTabWidget(sidePanel_), "pcType");
  tsJunction = BuildJunctionPage();
  tsDeadEnd = BuildDeadEndPage();
  tsChannel = BuildChannelPage();
  tsWireExport = BuildWireExportPage();
  pcType->addTab(tsJunction, "Junction");
  pcType->addTab(tsDeadEnd, "Dead End");
  pcType->addTab(tsChannel, "Channel");
  pcType->addTab(tsWireExport, "Wire Export");
  // The dead end is reached from files and commands, not by its tab.
  pcType->setTabVisible(pcType->indexOf(tsDeadEnd), false);
  column->addWidget(pcType);

  // A 6 px strip between the two tab widgets. Auto-fill makes its palette's background colour
  // visible.
  panBack = Named(new QFrame(sidePanel_), "panBack");
  panBack->setFixedHeight(6);
  panBack->setAutoFillBackground(true);
  column->addWidget(panBack);

  pcMain = Named(new QTabWidget(sidePanel_), "pcMain");
  tsHome = BuildHomePage();
  tsPrebench = BuildPrebenchPage();
  tsChannels = BuildChannelsPage();
  tsInletOutlet = BuildInletOutletPage();
  tsScallops = BuildScallopsPage();
  tsMilling = BuildMillingPage();
  // The main tabs get indexes 0 to 5 in this order, from Home to Milling.
  pcMain->addTab(tsHome, "Home");
  pcMain->addTab(tsPrebench, "Prebench");
  pcMain->addTab(tsChannels, "Channels");
  pcMain->addTab(tsInletOutlet, "Inlet/Outlet");
  pcMain->addTab(tsScallops, "Scallops");
  pcMain->addTab(tsMilling, "Milling");
  pcMain->setUsesScrollButtons(false);
  // The pages take the height they need; the sketch goes right below them.
  pcType->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  pcMain->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  column->addWidget(pcMain);

  // Fixed-size sketch label. The stretch added after it pushes spare height below the sketch, not
  // between the pages.
  imgSketch = Named(new QLabel(sidePanel_), "imgSketch");
  imgSketch->setFixedSize(kSketchSize, kSketchSize);
  imgSketch->setAlignment(Qt::AlignCenter);
  column->addSpacing(6);
  column->addWidget(imgSketch, 0, Qt::AlignHCenter);
  column->addStretch(1);

  row->addWidget(sidePanel_);
  row->addWidget(view_, 1);
  setCentralWidget(central);
}

// Grid layout: row 0 holds the headers, row 1 the outlet, and rows 2 to 9 inlets 1 to 8. Column 0
// is the caption or check box, 1 the angle (edV), 2 the drop (edE), 3 the diameter (edD), and 4
// the colour button.
QWidget* TfrmMain::BuildJunctionPage() {
  QWidget* page = NewPage("tsJunction");
  auto* grid = new QGridLayout(page);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  lblAngle = NewLabel(page, "Angle [deg]", "lblAngle");
  lblDrop = NewLabel(page, "Drop", "lblDrop");
  lblDiameter = NewLabel(page, "Diameter", "lblDiameter");
  grid->addWidget(lblAngle, 0, 1);
  grid->addWidget(lblDrop, 0, 2);
  grid->addWidget(lblDiameter, 0, 3);

  grid->addWidget(NewLabel(page, "Outlet", "lblOutlet"), 1, 0);
  grid->addWidget(FixedZero(page, "Edit11"), 1, 1);
  grid->addWidget(FixedZero(page, "Edit20"), 1, 2);
  edD = NewEdit(page, "edD", 80);
  grid->addWidget(edD, 1, 3);

  // The arrays are zero-based but the names are one-based. For example, i = 0 makes cb1, edV1,
  // edE1, edD1 and panC1 on grid row 2; i = 7 makes the "8" widgets on row 9.
  for (int i = 0; i < 8; ++i) {
    const QString n = QString::number(i + 1);
    cb[i] = new QCheckBox("Inlet " + n, page);
    cb[i]->setObjectName("cb" + n);
    edVn[i] = NewEdit(page, "edV" + n, 70);
    edEn[i] = NewEdit(page, "edE" + n, 70);
    edDn[i] = NewEdit(page, "edD" + n, 80);
    // A flat button that fills its background, so a colour placed in its palette shows as a small
    // swatch beside the inlet row.
    panC[i] = new QPushButton(page);
    panC[i]->setObjectName("panC" + n);
    panC[i]->setFixedSize(22, 18);
    panC[i]->setFlat(true);
    panC[i]->setAutoFillBackground(true);
    panC[i]->setToolTip("Channel colour");
    grid->addWidget(cb[i], i + 2, 0);
    grid->addWidget(edVn[i], i + 2, 1);
    grid->addWidget(edEn[i], i + 2, 2);
    grid->addWidget(edDn[i], i + 2, 3);
    grid->addWidget(panC[i], i + 2, 4);
  }
  // The empty column 5 and row 10 absorb the extra space, keeping the grid packed at the top left.
  grid->setColumnStretch(5, 1);
  grid->setRowStretch(10, 1);
  return page;
}

// Repeats the junction page's header and outlet row without inlet rows. Only the drop and diameter
// labels are kept in members; the angle header is created unnamed-in-code and not stored.
QWidget* TfrmMain::BuildDeadEndPage() {
  QWidget* page = NewPage("tsDeadEnd");
  auto* grid = new QGridLayout(page);
  lblDropDE = NewLabel(page, "Drop", "lblDropDE");
  lblDiameterDE = NewLabel(page, "Diameter", "lblDiameterDE");
  grid->addWidget(NewLabel(page, "Angle [deg]", "lblAngleDE"), 0, 1);
  grid->addWidget(lblDropDE, 0, 2);
  grid->addWidget(lblDiameterDE, 0, 3);
  grid->addWidget(NewLabel(page, "Outlet", "lblOutletDE"), 1, 0);
  grid->addWidget(FixedZero(page, "Edit2"), 1, 1);
  grid->addWidget(FixedZero(page, "Edit3"), 1, 2);
  edDDE = NewEdit(page, "edDDE", 80);
  grid->addWidget(edDDE, 1, 3);
  // The note spans columns 0 to 3 of row 2, under the outlet row.
  grid->addWidget(NewLabel(page, "Export of DXF curves for wire cut", "lblDeadEndNote"), 2, 0, 1,
                  4);
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(3, 1);
  return page;
}

QWidget* TfrmMain::BuildChannelPage() {
  QWidget* page = NewPage("tsChannel");
  auto* column = new QVBoxLayout(page);
  QLabel* note = NewLabel(page, "Milling out channels only on a flat background", "lblChannel");
  note->setWordWrap(true);
  column->addWidget(note);
  column->addStretch(1);
  return page;
}

// The two DXF buttons are not stored in members. Their object names are the only handle on them.
QWidget* TfrmMain::BuildWireExportPage() {
  QWidget* page = NewPage("tsWireExport");
  auto* column = new QVBoxLayout(page);
  column->addWidget(NewLabel(page, "Export of DXF curves for wire cut", "lblWireExport"));
  column->addWidget(
      NewLabel(page, "Only apply 180 deg channel and Roof Top base", "lblWireExportNote"));
  auto* form = new QFormLayout;
  edChannelOffset = FormRow(form, page, lblChannelOffset, "lblChannelOffset", "edChannelOffset",
                            "Channel offset");
  column->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Named(new QPushButton("Prebench DXF", page), "butPrebenchDXF"));
  buttons->addWidget(Named(new QPushButton("Channel DXF", page), "butChannelContour"));
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  return page;
}

// The view buttons sit at the top left and Options at the top right, with the stretch between them
// taking the remaining width.
QWidget* TfrmMain::BuildHomePage() {
  QWidget* page = NewPage("tsHome");
  auto* row = new QHBoxLayout(page);
  // Pan, rotate, zoom, zoom all, zoom window and "View along"; they drive the view made
  // in BuildSidePanel.
  viewButtons_ = Named(new ViewButtons(page, view_), "viewButtons");
  row->addWidget(viewButtons_, 0, Qt::AlignTop | Qt::AlignLeft);
  row->addStretch(1);
  butOptions = Named(new QPushButton("Options", page), "butOptions");
  row->addWidget(butOptions, 0, Qt::AlignTop);
  return page;
}

// In the form, the combo box takes the label column. This lets edAngleOrHeight carry whichever
// caption the combo currently shows instead of a fixed label.
QWidget* TfrmMain::BuildPrebenchPage() {
  QWidget* page = NewPage("tsPrebench");
  auto* column = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  edBaseDiameter = FormRow(form, page, lblBaseDiameter, "lblBaseDiameter", "edBaseDiameter",
                           "Prebench diameter");
  cbAngleOrHeight = Named(new QComboBox(page), "cbAngleOrHeight");
  cbAngleOrHeight->addItems({"Apex Angle [deg] ", "Apex Height"});
  edAngleOrHeight = NewEdit(page, "edAngleOrHeight");
  form->addRow(cbAngleOrHeight, edAngleOrHeight);
  edCylHeight = FormRow(form, page, lblCylHeight, "lblCylHeight", "edCylHeight", "Prebench height");
  column->addLayout(form);

  lblApex = NewLabel(page, "Prebench apex", "lblApex");
  tbApex = Named(new QSlider(Qt::Horizontal, page), "tbApex");
  // Range 0 to 100 with a tick every 10, giving 11 tick marks under the slider.
  tbApex->setRange(0, 100);
  tbApex->setTickPosition(QSlider::TicksBelow);
  tbApex->setTickInterval(10);
  column->addWidget(lblApex);
  column->addWidget(tbApex);

  // Both radio buttons have the page as parent and no button group. Qt's auto-exclusivity among
  // sibling radio buttons therefore lets only one be checked, and neither is checked at start.
  rbCone = Named(new QRadioButton("Conical base", page), "rbCone");
  rbRoofTop = Named(new QRadioButton("Roof top base", page), "rbRoofTop");
  column->addWidget(rbCone);
  column->addWidget(rbRoofTop);
  column->addStretch(1);
  return page;
}

QWidget* TfrmMain::BuildChannelsPage() {
  QWidget* page = NewPage("tsChannels");
  auto* column = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  edDraftAngle = NewEdit(page, "edDraftAngle");
  form->addRow(NewLabel(page, "Channel draft angle [deg]", "lblDraftAngle"), edDraftAngle);
  column->addLayout(form);
  // All four buttons share the page as parent, so they form one exclusive set. rbHeight sits in
  // its own row next to edHeight, but that only changes layout, not parentage.
  rbFull = Named(new QRadioButton("Full", page), "rbFull");
  rbThreeQuarter = Named(new QRadioButton("Three quarter", page), "rbThreeQuarter");
  rbHalf = Named(new QRadioButton("Half", page), "rbHalf");
  rbHeight = Named(new QRadioButton("Height", page), "rbHeight");
  edHeight = NewEdit(page, "edHeight");
  column->addWidget(rbFull);
  column->addWidget(rbThreeQuarter);
  column->addWidget(rbHalf);
  auto* heightRow = new QHBoxLayout;
  heightRow->addWidget(rbHeight);
  heightRow->addWidget(edHeight);
  heightRow->addStretch(1);
  column->addLayout(heightRow);
  column->addStretch(1);
  return page;
}

// Both percentage edits start at "50". Red and green bold captions mark inlet and outlet.
QWidget* TfrmMain::BuildInletOutletPage() {
  QWidget* page = NewPage("tsInletOutlet");
  auto* column = new QVBoxLayout(page);
  cbBlend = Named(new QCheckBox("Blend Inlet with Outlet", page), "cbBlend");
  cbStraightPipe = Named(new QCheckBox("Straight pipe", page), "cbStraightPipe");
  cbConstDiameter = Named(new QCheckBox("Const diameter", page), "cbConstDiameter");
  column->addWidget(cbBlend);
  column->addWidget(cbStraightPipe);
  column->addWidget(cbConstDiameter);
  auto* form = new QFormLayout;
  lblInletPct = NewLabel(page, "Inlet [%]", "lblInletPct");
  lblInletPct->setStyleSheet("QLabel { color: red; font-weight: bold; }");
  lblOutletPct = NewLabel(page, "Outlet [%]", "lblOutletPct");
  lblOutletPct->setStyleSheet("QLabel { color: green; font-weight: bold; }");
  edInletPct = NewEdit(page, "edInletPct");
  edInletPct->setText("50");
  edOutletPct = NewEdit(page, "edOutletPct");
  edOutletPct->setText("50");
  form->addRow(lblInletPct, edInletPct);
  form->addRow(lblOutletPct, edOutletPct);
  column->addLayout(form);
  column->addStretch(1);
  return page;
}

// Two check boxes above a form whose two labels are kept in members (lblScallopU, lblScallopV) for
// later relabelling.
QWidget* TfrmMain::BuildScallopsPage() {
  QWidget* page = NewPage("tsScallops");
  auto* column = new QVBoxLayout(page);
  cbScallops = Named(new QCheckBox("Remove Scallops", page), "cbScallops");
  cbCustomScallops = Named(new QCheckBox("Custom size", page), "cbCustomScallops");
  column->addWidget(cbScallops);
  column->addWidget(cbCustomScallops);
  auto* form = new QFormLayout;
  edScallopU = FormRow(form, page, lblScallopU, "lblScallopU", "edScallopU", "Along channel");
  edScallopV = FormRow(form, page, lblScallopV, "lblScallopV", "edScallopV", "Across channel");
  column->addLayout(form);
  column->addStretch(1);
  return page;
}

// Spiral milling is checked at creation, so the pair of milling-mode radio buttons never starts
// with neither checked.
QWidget* TfrmMain::BuildMillingPage() {
  QWidget* page = NewPage("tsMilling");
  auto* column = new QVBoxLayout(page);
  cbMillPerimeter = Named(new QCheckBox("Mill perimeter", page), "cbMillPerimeter");
  column->addWidget(cbMillPerimeter);
  auto* form = new QFormLayout;
  edBlockThickness = FormRow(form, page, lblBlockThickness, "lblBlockThickness", "edBlockThickness",
                             "Block thickness");
  column->addLayout(form);
  rbSpiralMilling = Named(new QRadioButton("Spiral Milling", page), "rbSpiralMilling");
  rbChannelMilling = Named(new QRadioButton("Channel Milling", page), "rbChannelMilling");
  rbSpiralMilling->setChecked(true);
  column->addWidget(rbSpiralMilling);
  column->addWidget(rbChannelMilling);

  auto* buttons = new QGridLayout;
  butMachineManager = Named(new QPushButton("Milling Setup", page), "butMachineManager");
  butCalcMilling = Named(new QPushButton("Calculate Milling", page), "butCalcMilling");
  butSimulate = Named(new QPushButton("Simulate Results", page), "butSimulate");
  butPP = Named(new QToolButton(page), "butPP");
  butPP->setText("Post Process");
  // With MenuButtonPopup, the main part of the button clicks like a normal button, while its arrow
  // opens the two-item menu set below.
  butPP->setPopupMode(QToolButton::MenuButtonPopup);
  butPP->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The menu is parented to butPP, so it is deleted together with the button.
  auto* ppMenu = Named(new QMenu(butPP), "popPP");
  Named(ppMenu->addAction("Post process ..."), "popPPPostproces");
  Named(ppMenu->addAction("Edit file..."), "popPPEdit");
  butPP->setMenu(ppMenu);
  buttons->addWidget(butMachineManager, 0, 0);
  buttons->addWidget(butCalcMilling, 0, 1);
  buttons->addWidget(butSimulate, 1, 0);
  buttons->addWidget(butPP, 1, 1);
  column->addLayout(buttons);
  column->addStretch(1);
  return page;
}

// The sketch is hidden first and the layout activated, so minimumSizeHint measures the window
// without it. For example, with 1080 px available, allowed = 1080*9/10 - 32 = 940; a hint of 700
// gives room = 940 - 700 - 6 = 234, so the sketch fits at 234 px. A hint of 800 gives room 134,
// below 160, so sketchFits_ is false. In both cases the sketch stays hidden when this function
// returns.
void TfrmMain::FitSketchToScreen() {
  // The side panel sets the window's least height; on a low screen the sketch gives up
  // height (or its place) so the window and its status bar stay within 90 % of the screen.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, nothing is hidden or resized and sketchFits_ keeps its previous
  // value.
  if (!screen) return;
  constexpr int kFrame = 32, kSmallestSketch = 160;
  // The multiplication comes before the integer division, so 9/10 does not truncate to zero.
  const int allowed = screen->availableGeometry().height() * 9 / 10 - kFrame;
  imgSketch->hide();
  layout()->activate();
  // The 6 subtracted is the spacing BuildSidePanel puts above the sketch.
  const int room = allowed - minimumSizeHint().height() - 6;
  sketchFits_ = room >= kSmallestSketch;
  const int side = std::min(kSketchSize, room);
  if (sketchFits_) imgSketch->setFixedSize(side, side);
}

void TfrmMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  mnuFile_ = Named(bar->addMenu("File"), "mnuFile");
  Named(mnuFile_->addAction("New Prebench"), "mnuFileNew")->setShortcut(QKeySequence("Ctrl+N"));
  Named(mnuFile_->addAction("Open Prebench ..."), "mnuFileOpen")
      ->setShortcut(QKeySequence("Ctrl+O"));
  mnuFileReopen_ = Named(mnuFile_->addMenu("Reopen Prebench "), "mnuFileReopen");
  // One hidden item is created up front per possible recent entry, and its data is its index. The
  // loop writes reopenItems_[i], so REOPEN_COUNT must not exceed the array's 25 slots.
  for (int i = 0; i < REOPEN_COUNT; ++i) {
    QAction* item = mnuFileReopen_->addAction(QString());
    item->setObjectName(QString("mnuFileReopen%1").arg(i));
    item->setData(i);  // the entry it stands for
    item->setVisible(false);
    reopenItems_[static_cast<size_t>(i)] = item;
  }
  mnuFileSaveAs = Named(mnuFile_->addAction("Save  Prebench As ..."), "mnuFileSaveAs");
  mnuFileSave = Named(mnuFile_->addAction("Save Prebench"), "mnuFileSave");
  mnuFileSave->setShortcut(QKeySequence("Ctrl+S"));
  mnuFile_->addSeparator();
  Named(mnuFile_->addAction("Export Simulation..."), "mnuFileExportSimu");
  mnuFileExportPrebench =
      Named(mnuFile_->addAction("Export Prebench ..."), "mnuFileExportPrebench");
  mnuFileExportPrebench->setShortcut(QKeySequence("Ctrl+E"));
  Named(mnuFile_->addAction("Setup Sheet..."), "mnuFileSetupSheet");
  Named(mnuFile_->addAction("Import Orders..."), "mnuFileImportOrders");
  mnuFile_->addSeparator();
  Named(mnuFile_->addAction("Exit "), "mnuFileExit");

  QMenu* edit = Named(bar->addMenu("Edit"), "mnuEdit");
  mnuEditUndo = Named(edit->addAction("Undo"), "mnuEditUndo");
  mnuEditUndo->setShortcut(QKeySequence("Ctrl+Z"));
  mnuEditRedo = Named(edit->addAction("Redo"), "mnuEditRedo");
  // Redo uses Ctrl+Shift+Z, the shifted form of Undo's shortcut.
  mnuEditRedo->setShortcut(QKeySequence("Ctrl+Shift+Z"));

  mnuView_ = Named(bar->addMenu("View"), "mnuView");
  mnuViewGrid = Named(mnuView_->addAction("Show Grid"), "mnuViewGrid");
  mnuViewPoints = Named(mnuView_->addAction("Show points in tool path"), "mnuViewPoints");
  mnuViewRender = Named(mnuView_->addAction("Render Surfaces"), "mnuViewRender");
  // Grid, points and render are checkable and kept in members. The deviation item below is also
  // checkable but is reachable only by its object name.
  for (QAction* a : {mnuViewGrid, mnuViewPoints, mnuViewRender}) a->setCheckable(true);
  Named(mnuView_->addAction("Colour Simulation by Deviation"), "mnuViewDeviation")
      ->setCheckable(true);
  mnuView_->addSeparator();
  Named(mnuView_->addAction("Settings..."), "mnuViewSettings");

  QMenu* help = Named(bar->addMenu("Help"), "mnuHelpMenu");
  Named(help->addAction("Help on VORN Base"), "mnuHelp")->setShortcut(QKeySequence("F1"));
  Named(help->addAction("Look for Updates"), "mnuHelpUpdates");
  Named(help->addAction("About VORN Base"), "mnuHelpAbout");
}

// The panel row is created with the status bar as parent, then added with stretch 1 so it takes
// the bar's width to the left of the size grip.
void TfrmMain::BuildStatusBar() {
  statusPanels_ = new StatusPanels(statusBar());
  statusBar()->addWidget(statusPanels_, 1);
  statusBar()->setSizeGripEnabled(true);
}
