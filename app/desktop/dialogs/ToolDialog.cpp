// Construction and layout of the "Milling Setup" dialog; the handlers live in
// ToolDialogHandlers.cpp.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/desktop/dialogs/DialogSupport.h"
#include "app/desktop/dialogs/ToolDialog.h"
#include "app/desktop/dialogs/UpDown.h"
#include "core/Reg.h"
#include "core/RegKeys.h"

namespace {

// Creates a line edit owned by parent and gives it an object name, so each control can be found by
// name as well as through its member pointer.
QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// The text defaults to empty because most labels get their text in FormShow, where the current
// unit suffix is added.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// One "label: edit" row; the label's text is set when the dialog is shown (it carries the unit).
QLineEdit* AddRow(QFormLayout* form, QLabel** label, const char* labelName, const char* editName) {
  // The form must already be installed on its page (each builder passes the page to the
  // QFormLayout constructor); otherwise parentWidget() is null and the controls get no parent. The
  // label goes out through the pointer argument so the caller can keep it as a member.
  QWidget* page = form->parentWidget();
  *label = NewLabel(page, labelName);
  QLineEdit* edit = NewEdit(page, editName);
  form->addRow(*label, edit);
  return edit;
}

// Creates a page owned by the tab widget and appends it as a new tab, so the tabs appear in the
// order these calls run.
QWidget* NewPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(name);
  tabs->addTab(page, caption);
  return page;
}

}  // namespace

// Builds the pages in tab order: Milling tool, Options, Feed rates and Post processor, then the
// pages whose tabs are hidden. BuildButtons must follow them, because it appends its row to the
// main layout below the tab widget. BuildChecks must come last, because it connects to edits
// created by every page builder.
TfrmTool::TfrmTool(QWidget* parent) : QDialog(parent) {
  setObjectName("frmTool");
  setWindowTitle("Milling Setup");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  pageMillingSetup_ = new QTabWidget(this);
  pageMillingSetup_->setObjectName("pageMillingSetup");
  layout->addWidget(pageMillingSetup_);
  BuildToolPage();
  BuildOptionsPage();
  BuildFeedratePage();
  BuildHeaderTailPage();
  BuildHiddenPages();
  BuildButtons();
  BuildChecks();
  // Every tab switch runs pageMillingSetupChange; that handler only acts when the Options page
  // becomes current.
  connect(pageMillingSetup_, &QTabWidget::currentChanged, this,
          [this] { pageMillingSetupChange(); });
  // FormCreate: the folder of tool files.
  toolFolder_ =
      dlg_HomeAnchored(dlg_Q(reg_Get(regkey::CncParmDir, std::string(regdef::CncParmDir))));
}

// Stores the tool folder under the CncParmDir key, so the next dialog object starts export and
// import in the folder last used.
TfrmTool::~TfrmTool() { reg_Set(regkey::CncParmDir, dlg_S(toolFolder_)); }

void TfrmTool::BuildToolPage() {
  tabTool_ = NewPage(pageMillingSetup_, "tabTool", "Milling tool");
  auto* form = new QFormLayout(tabTool_);
  auto* kind = NewLabel(tabTool_, "lblToolKind", "Ball End Mill");
  kind->setAlignment(Qt::AlignCenter);
  form->addRow(kind);
  // Diameter and cutting length rows; their labels get text with the unit suffix when the dialog
  // is shown.
  edD_ = AddRow(form, &lblD_, "lblD", "edD");
  edLc_ = AddRow(form, &lblLc_, "lblLc", "edLc");
  // The tool length is carried with the tool but not edited: its row stays out of sight.
  lblLt_ = NewLabel(tabTool_, "lblLt");
  edLt_ = NewEdit(tabTool_, "edLt");
  // The length label and edit are children of the page but are never added to the form; hiding
  // them keeps these unmanaged widgets from being drawn in the page's top-left corner.
  lblLt_->hide();
  edLt_->hide();
  // textChanged, not textEdited, so the scallop label also follows the diameter text that FormShow
  // writes.
  connect(edD_, &QLineEdit::textChanged, this, [this] { edDChange(); });
}

void TfrmTool::BuildOptionsPage() {
  tabOptions_ = NewPage(pageMillingSetup_, "tabOptions", "Options");
  auto* form = new QFormLayout(tabOptions_);
  edMaterialLeft_ = AddRow(form, &lblMaterialLeft_, "lblMaterialLeft", "edMaterialLeft");
  edSafetyHeight_ = AddRow(form, &lblSafetyHeight_, "lblSafetyHeight", "edSafetyHeight");

  // A step edit, its percentage edit and the percentage's arrows on one row.
  auto stepRow = [&](QLabel** label, const char* labelName, const char* stepName,
                     const char* pctName, const char* updnName, QLineEdit** pct, TUpDown** updn) {
    // The row widget holds the step edit, the percentage edit, its arrows and a suffix label; zero
    // margins keep the step edit in line with the edits of the plain rows.
    auto* row = new QWidget(tabOptions_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    QLineEdit* step = NewEdit(row, stepName);
    *pct = NewEdit(row, pctName);
    (*pct)->setMaximumWidth(60);
    *updn = new TUpDown(row);
    (*updn)->setObjectName(updnName);
    h->addWidget(step);
    h->addWidget(*pct);
    h->addWidget(*updn);
    h->addWidget(new QLabel("% of tool", row));
    *label = NewLabel(tabOptions_, labelName);
    form->addRow(*label, row);
    // Returns the step edit; the percentage edit and the arrows go out through the pointer
    // arguments.
    return step;
  };
  edStepOver_ = stepRow(&lblStepOver_, "lblStepOver", "edStepOver", "edStepPct", "updnStepPct",
                        &edStepPct_, &updnStepPct_);
  // The scallop label spans a whole form row; SetScallopHeight writes its text.
  lblScallopHeight_ = NewLabel(tabOptions_, "lblScallopHeight");
  form->addRow(lblScallopHeight_);
  form->addRow(
      new QLabel("Step down in Z while cutting the outer diameter of the prebench", tabOptions_));
  edStepZ_ = stepRow(&lblStepZ_, "lblStepZ", "edStepZ", "edStepPctZ", "updnStepPctZ", &edStepPctZ_,
                     &updnStepPctZ_);

  // Only the user's own edits of a step run the reverse computation; texts the dialog sets
  // itself do not.
  connect(edStepOver_, &QLineEdit::textEdited, this, [this] { edStepOverChange(); });
  // The percentage edits react to every text change, including texts the dialog writes itself, and
  // each change rewrites the matching step edit from the current diameter.
  connect(edStepPct_, &QLineEdit::textChanged, this, [this] { edStepPctChange(); });
  // An arrow click sets the step edit from the arrows' integer position.
  connect(updnStepPct_, &TUpDown::clicked, this, [this] { updnStepPctClick(); });
  connect(edStepZ_, &QLineEdit::textEdited, this, [this] { edStepZChange(); });
  connect(edStepPctZ_, &QLineEdit::textChanged, this, [this] { edStepPctZChange(); });
  connect(updnStepPctZ_, &TUpDown::clicked, this, [this] { updnStepPctZClick(); });
}

void TfrmTool::BuildFeedratePage() {
  tabFeedrate_ = NewPage(pageMillingSetup_, "tabFeedrate", "Feed rates");
  auto* form = new QFormLayout(tabFeedrate_);
  edMaxF_ = AddRow(form, &lblMaxF_, "lblMaxF", "edMaxF");
  edMinF_ = AddRow(form, &lblMinF_, "lblMinF", "edMinF");
  edFeedPlunge_ = AddRow(form, &lblFeedPlunge_, "lblFeedPlunge", "edFeedPlunge");
  // The spindle label is not kept as a member: its text is fixed here because RPM does not depend
  // on the display unit.
  QLabel* spindleLabel = nullptr;
  edSpindle_ = AddRow(form, &spindleLabel, "lblSpindle", "edSpindle");
  spindleLabel->setText("Spindle rotation [RPM]");
}

void TfrmTool::BuildHeaderTailPage() {
  tabHeaderTail_ = NewPage(pageMillingSetup_, "tabHeaderTail", "Post processor");
  auto* v = new QVBoxLayout(tabHeaderTail_);
  // Each memo gets a caption label above it. NoWrap keeps every header or tail line on one screen
  // line.
  auto memo = [&](const char* caption, const char* name) {
    v->addWidget(new QLabel(caption, tabHeaderTail_));
    auto* m = new QPlainTextEdit(tabHeaderTail_);
    m->setObjectName(name);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(m);
    return m;
  };
  // Controller row; the stretch factor of 1 gives the combo box all the width the caption does not
  // use.
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel("Controller", tabHeaderTail_));
  cbMachine_ = new QComboBox(tabHeaderTail_);
  cbMachine_->setObjectName("cbMachine");
  cbMachine_->setToolTip("Take the header and tail of a machine file shipped with the program");
  row->addWidget(cbMachine_, 1);
  v->addLayout(row);
  MemoHead_ = memo("Head", "MemoHead");
  MemoTail_ = memo("Tail", "MemoTail");
  // Only the user's choice loads a file; the dialog resets the choice itself when shown.
  connect(cbMachine_, &QComboBox::activated, this, [this](int index) { cbMachineChange(index); });
}

void TfrmTool::BuildHiddenPages() {
  // These pages carry their values through the dialog, but their tabs are not offered.
  tabGouge_ = NewPage(pageMillingSetup_, "tabGouge", "Gouge check");
  {
    auto* form = new QFormLayout(tabGouge_);
    chkGouge_ = new QCheckBox("Gouge", tabGouge_);
    chkGouge_->setObjectName("chkGouge");
    form->addRow(chkGouge_);
    edGougeX_ = AddRow(form, &lblGougeX_, "lblGougeX", "edGougeX");
    edGougeY_ = AddRow(form, &lblGougeY_, "lblGougeY", "edGougeY");
    edGougeZ_ = AddRow(form, &lblGougeZ_, "lblGougeZ", "edGougeZ");
    lblGougeX_->setText("Half width X");
    lblGougeY_->setText("Half width Y");
    lblGougeZ_->setText("Height");
    connect(chkGouge_, &QCheckBox::toggled, this, [this] { chkGougeClick(); });
    // Runs once by hand so the gouge edits start out disabled, matching the unchecked box.
    chkGougeClick();
  }
  tabDatareduction_ = NewPage(pageMillingSetup_, "tabDatareduction", "Data reduction");
  {
    auto* v = new QVBoxLayout(tabDatareduction_);
    chkKappa_ = new QCheckBox("Data reduction of tool path", tabDatareduction_);
    chkKappa_->setObjectName("chkKappa");
    v->addWidget(chkKappa_);
  }
  // Rawstock page: the two kind buttons, a text placeholder for the picture, an info text, and a
  // grid of the "add" rows. The click handlers rearrange that grid.
  tabRawstock_ = NewPage(pageMillingSetup_, "tabRawstock", "Rawstock");
  {
    auto* v = new QVBoxLayout(tabRawstock_);
    rbRawstockCylinder_ = new QRadioButton("Cylinder", tabRawstock_);
    rbRawstockCylinder_->setObjectName("rbRawstockCylinder");
    rbRawstockBox_ = new QRadioButton("Box", tabRawstock_);
    rbRawstockBox_->setObjectName("rbRawstockBox");
    v->addWidget(rbRawstockCylinder_);
    v->addWidget(rbRawstockBox_);
    lblRawstockPicture_ = NewLabel(tabRawstock_, "imgRawstock");
    lblRawstockInfo_ = NewLabel(tabRawstock_, "lblRawstockInfo");
    lblRawstockInfo_->setWordWrap(true);
    v->addWidget(lblRawstockPicture_);
    v->addWidget(lblRawstockInfo_);
    pnlCenterOfRotation_ = new QGroupBox("Center of rotation", tabRawstock_);
    pnlCenterOfRotation_->setObjectName("pnlCenterOfRotation");
    v->addWidget(pnlCenterOfRotation_);
    rawstockGrid_ = new QGridLayout();
    v->addLayout(rawstockGrid_);
    lblAddDia_ = NewLabel(tabRawstock_, "lblAddDia");
    edAddDia_ = NewEdit(tabRawstock_, "edAddDia");
    lblAddX_ = NewLabel(tabRawstock_, "lblAddX");
    edAddX_ = NewEdit(tabRawstock_, "edAddX");
    lblAddY_ = NewLabel(tabRawstock_, "lblAddY");
    edAddY_ = NewEdit(tabRawstock_, "edAddY");
    // Starting grid: diameter in row 0, X in row 1 and Y in row 2. The rawstock handlers later
    // move the X row between rows 0 and 1.
    rawstockGrid_->addWidget(lblAddDia_, 0, 0);
    rawstockGrid_->addWidget(edAddDia_, 0, 1);
    rawstockGrid_->addWidget(lblAddX_, 1, 0);
    rawstockGrid_->addWidget(edAddX_, 1, 1);
    rawstockGrid_->addWidget(lblAddY_, 2, 0);
    rawstockGrid_->addWidget(edAddY_, 2, 1);
    // clicked, not toggled, so only the user's clicks run these handlers; FormShow calls the
    // matching one itself after setting the buttons.
    connect(rbRawstockBox_, &QRadioButton::clicked, this, [this] { rbRawstockBoxClick(); });
    connect(rbRawstockCylinder_, &QRadioButton::clicked, this,
            [this] { rbRawstockCylinderClick(); });
  }
  // The page's object name stays "TabSheet1", unlike its member name.
  tabOffsetSide_ = NewPage(pageMillingSetup_, "TabSheet1", "Offset side");
  {
    auto* v = new QVBoxLayout(tabOffsetSide_);
    rbInsideContour_ = new QRadioButton("Inside contour", tabOffsetSide_);
    rbInsideContour_->setObjectName("rbInsideContour");
    rbOnContour_ = new QRadioButton("On contour", tabOffsetSide_);
    rbOnContour_->setObjectName("rbOnContour");
    rbOutsideContour_ = new QRadioButton("Outside contour", tabOffsetSide_);
    rbOutsideContour_->setObjectName("rbOutsideContour");
    v->addWidget(rbInsideContour_);
    v->addWidget(rbOnContour_);
    v->addWidget(rbOutsideContour_);
  }
  // Only the tabs are hidden. The pages and their controls still exist, so FormShow and ApplyOk
  // can keep reading and writing them.
  for (QWidget* page : {tabGouge_, tabDatareduction_, tabRawstock_, tabOffsetSide_})
    pageMillingSetup_->setTabVisible(pageMillingSetup_->indexOf(page), false);
}

void TfrmTool::BuildButtons() {
  auto* row = new QHBoxLayout();
  // Flat tool buttons for the file actions, placed on the left of the button row.
  auto speed = [&](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
  };
  sbExport_ = speed("sbExport", "Export", "Export tool parameters");
  sbImport_ = speed("sbImport", "Import", "Import tool parameters");
  sbDefault_ = speed("sbDefault", "Set default", "Set tool parameters as default");
  sbLoadDefaults_ = speed("sbLoadDefaults", "Load defaults", "Load defaults");
  row->addStretch();
  // autoDefault is off so a focused button does not take over Enter; only OK, made the default
  // below, answers it.
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
  };
  butCancel_ = button("butCancel", "Cancel");
  butOK_ = button("butOK", "OK");
  butOK_->setDefault(true);
  butHelp_ = button("butHelp", "Help");
  // layout() is the vertical layout created in the constructor, so the button row sits below the
  // tabs.
  layout()->addItem(row);
  connect(butOK_, &QPushButton::clicked, this, [this] { butOKClick(); });
  connect(butCancel_, &QPushButton::clicked, this, [this] { butCancelClick(); });
  connect(sbExport_, &QToolButton::clicked, this, [this] { sbExportClick(); });
  connect(sbImport_, &QToolButton::clicked, this, [this] { sbImportClick(); });
  connect(sbDefault_, &QToolButton::clicked, this, [this] { sbDefaultClick(); });
  connect(sbLoadDefaults_, &QToolButton::clicked, this, [this] { sbLoadDefaultsClick(); });
}
