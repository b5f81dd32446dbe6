/*
 * Builds the settings dialog as six tab pages and moves values between them and the registry
 * store. FormShow fills the controls from reg_Get, the View state and the current Metric flag each
 * time the dialog is shown. butOKClick writes them back with reg_Set only when no edit is marked
 * refused. Each numeric edit is checked on every text change against a CHECKED_FIELD built once
 * from the engine's limits, so the red mark and the OK refusal follow one rule. The units combo
 * sets the global Metric at once; Cancel and Esc put back the value saved at showing.
 */
#include "app/desktop/dialogs/SettingsDialog.h"
#include "app/desktop/dialogs/AccessibleNames.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/desktop/commands/Editor.h"
#include "app/desktop/dialogs/CheckedInput.h"
#include "app/desktop/dialogs/DialogSupport.h"
#include "app/desktop/dialogs/UpdateCheck.h"
#include "cam/RadJobs.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "post/PostProcessor.h"
#include "post/TimeEstimate.h"
#include "simulation/Simulation.h"
#include "view/View.h"

namespace {

// Above 0, this replaces div_nCores, and the largest job count becomes twice it.
int g_processorsForTests = 0;
// The page last shown is shown again at the next opening; the first opening shows
// "Simulation".
int g_lastPage = 3;

int Processors() { return g_processorsForTests > 0 ? g_processorsForTests : div_nCores(); }
int MaxTask() { return g_processorsForTests > 0 ? 2 * g_processorsForTests : div_MaxTask(); }

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// The ranges the engine works with: the time estimate's machines (what te_SettingsProblem
// lets through), the arc fitting of the G-code writer, and the simulation's grid steps (a
// finer step than the simulation's minimum is taken as that minimum). A setting refused here
// is one the command line refuses too.
const CHECKED_FIELD& RapidRateField() {
  // Static locals are built on the first call and live for the whole program, which the
  // CHECKED_FIELD needs because it holds only a pointer to the FieldDef. The false marks a plain
  // number, so no unit conversion applies.
  static const FieldDef d = chk_Range(kRegRapidRate, kRapidRateMin, kRapidRateMax, "mm/min");
  static const CHECKED_FIELD f{&d, false};
  return f;
}
const CHECKED_FIELD& AccelerationField() {
  static const FieldDef d =
      chk_Range(kRegAcceleration, kAccelerationMin, kAccelerationMax, "mm/s\u00b2");
  static const CHECKED_FIELD f{&d, false};
  return f;
}
const CHECKED_FIELD& BlockRateField() {
  static const FieldDef d =
      chk_Range(kRegMaxBlockRate, kBlockRateMin, kBlockRateMax, "blocks a second");
  // With "no limit" as zeroMeans, 0 is accepted though it lies outside
  // kBlockRateMin..kBlockRateMax.
  static const CHECKED_FIELD f{&d, false, 1.0, false, "no limit"};
  return f;
}
const CHECKED_FIELD& ArcToleranceField() {
  static const FieldDef d =
      chk_Range(regkey::ArcTolerance, kMinArcTolerance, kMaxArcTolerance, "mm");
  static const CHECKED_FIELD f{&d, false, 1.0, false, "no arcs"};
  return f;
}
const CHECKED_FIELD& ResolutionField() {
  static const FieldDef d = chk_Range(regkey::SimulationRes, 0.001, SIMU_MAX_RESOLUTION, "mm");
  // A length: the typed value is in display units and is converted to millimetres before the range
  // test. The 0.001 lower bound lets through steps below SIMU_MIN_RESOLUTION, which are raised to
  // it when shown and stored.
  static const CHECKED_FIELD f{&d, true};
  return f;
}

// Why an update address is refused: the same test the update check applies, so an address
// accepted here is one it will use. Empty: no update check.
QString UpdateAddressProblem(const QString& text) {
  const QString address = text.trimmed();
  // An empty address is accepted and means no update check.
  if (address.isEmpty()) return {};
  const QUrl url(address, QUrl::StrictMode);
  // Strict parsing, plus an https scheme and a non-empty host, are all required.
  if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty())
    return QString("\"%1\" is not an https address").arg(address);
  return {};
}

QRadioButton* Radio(const char* name, const QString& text, QWidget* parent) {
  auto* rb = new QRadioButton(text, parent);
  rb->setObjectName(name);
  return rb;
}

}  // namespace

void settings_SetProcessorCountForTests(int processors) { g_processorsForTests = processors; }

TfrmSettings::TfrmSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSettings");
  setWindowTitle("Settings");
  auto* layout = new QVBoxLayout(this);
  PageControl1_ = new QTabWidget(this);
  PageControl1_->setObjectName("PageControl1");
  // Every tab in sight: the dialog grows to its tab row instead of hiding tabs behind arrows.
  PageControl1_->setUsesScrollButtons(false);
  layout->addWidget(PageControl1_);

  auto* units = new QWidget(PageControl1_);
  {
    auto* v = new QVBoxLayout(units);
    // The label comes just before the combo in the same box, so dlg_NameControls names the combo
    // after it.
    v->addWidget(new QLabel("Display units in Metric or Imperial", units));
    cbUnits_ = new QComboBox(units);
    cbUnits_->setObjectName("cbUnits");
    cbUnits_->addItems({"Metric [mm]", "Imperial [\"]"});
    v->addWidget(cbUnits_);
    v->addStretch();
  }
  PageControl1_->addTab(units, "Units");

  auto* keys = new QWidget(PageControl1_);
  {
    auto* v = new QVBoxLayout(keys);
    auto* schemes = new QGroupBox(keys);
    auto* s = new QVBoxLayout(schemes);
    // Radio buttons are exclusive within their parent, so the scheme pair and the zoom pair each
    // hold one choice of their own.
    rbLMB_ = Radio("rbLMB", "Shortcut A", schemes);
    rbMMB_ = Radio("rbMMB", "Shortcut B", schemes);
    s->addWidget(rbLMB_);
    s->addWidget(new QLabel("Rotate view: Ctrl+Left mouse button", schemes));
    s->addWidget(new QLabel("Pan view: Shift + Left mouse button", schemes));
    s->addWidget(rbMMB_);
    s->addWidget(new QLabel("Rotate view: Middle mouse button", schemes));
    s->addWidget(new QLabel("Pan view: Ctrl+ Middle mouse button", schemes));
    v->addWidget(schemes);
    auto* zoom = new QGroupBox("Zoom in", keys);
    auto* z = new QVBoxLayout(zoom);
    rbWheelDown_ = Radio("rbWheelDown", "Mouse wheel down", zoom);
    rbWheelUp_ = Radio("rbWheelUp", "Mouse wheel up", zoom);
    z->addWidget(rbWheelDown_);
    z->addWidget(rbWheelUp_);
    v->addWidget(zoom);
    v->addStretch();
  }
  PageControl1_->addTab(keys, "Keyboard shortcut");

  auto* multi = new QWidget(PageControl1_);
  {
    auto* v = new QVBoxLayout(multi);
    v->addWidget(WrappedLabel(
        "If your PC has a multi-core processor you can speed up the tool path calculation with a "
        "factor of 2 to 3 times. The Tool Path Calculation is implemented as a parallelized "
        "algorithm, so you can divide the job and  run them in parallel.",
        multi));
    v->addWidget(WrappedLabel(
        "The optimal number of jobs seems to be 2 times the number of multi-core processors you "
        "have.  This will give you a 100% CPU usage !",
        multi));
    // Its text depends on the processor count and is set in FormShow.
    lblMultiCore_ = new QLabel(multi);
    lblMultiCore_->setObjectName("lblMultiCore");
    v->addWidget(lblMultiCore_);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel("Run number of jobs in parallel", multi));
    cbMultiCore_ = new QComboBox(multi);
    cbMultiCore_->setObjectName("cbMultiCore");
    row->addWidget(cbMultiCore_);
    v->addLayout(row);
    v->addStretch();
  }
  PageControl1_->addTab(multi, "Multi-core processing");

  auto* simulation = new QWidget(PageControl1_);
  {
    auto* v = new QVBoxLayout(simulation);
    v->addWidget(WrappedLabel(
        "You can change the resolution VORN Base calculates milling simulation with here. "
        "Simulation is very computationally intensive, and the less resolution you use, the "
        "longer it takes. Recommended minimum value is 0.15\"",
        simulation));
    // The label goes before its edit in the box, so the edit takes the label's words as its name;
    // the text is set by SetResolutionLabel.
    lblSimuResolution_ = new QLabel(simulation);
    lblSimuResolution_->setObjectName("lblSimuResolution");
    edSimuResolution_ = new QLineEdit(simulation);
    edSimuResolution_->setObjectName("edSimuResolution");
    v->addWidget(lblSimuResolution_);
    v->addWidget(edSimuResolution_);
    v->addStretch();
  }
  PageControl1_->addTab(simulation, "Simulation");

  auto* machine = new QWidget(PageControl1_);
  {
    auto* form = new QFormLayout(machine);
    form->addRow(
        WrappedLabel("The estimated machining time of a post-processed file assumes "
                     "these values of your machine.",
                     machine));
    edRapidRate_ = Edit("edRapidRate", machine);
    edAcceleration_ = Edit("edAcceleration", machine);
    // Form rows give each edit its row label as accessible name.
    form->addRow("Rapid rate [mm/min]", edRapidRate_);
    form->addRow("Acceleration [mm/s\u00b2]", edAcceleration_);
    edMaxBlockRate_ = Edit("edMaxBlockRate", machine);
    edMaxBlockRate_->setPlaceholderText("0: no limit");
    form->addRow("Maximum blocks per second", edMaxBlockRate_);
    edArcTolerance_ = Edit("edArcTolerance", machine);
    edArcTolerance_->setPlaceholderText("0: no arcs, else 0.001 to 0.01");
    form->addRow("Arc tolerance [mm]", edArcTolerance_);
  }
  PageControl1_->addTab(machine, "Machine");

  auto* programs = new QWidget(PageControl1_);
  {
    auto* form = new QFormLayout(programs);
    edEditorCommand_ = Edit("edEditorCommand", programs);
    edEditorCommand_->setPlaceholderText("the desktop's default application");
    form->addRow("Editor program", edEditorCommand_);
    form->addRow(
        WrappedLabel("Used by Post Process > Edit file. Leave it empty to open the file "
                     "with the desktop's default application.",
                     programs));
    edUpdateURL_ = Edit("edUpdateURL", programs);
    edUpdateURL_->setPlaceholderText("https://...");
    form->addRow("Update address", edUpdateURL_);
    form->addRow(
        WrappedLabel("Where new releases are looked for (an https address). Leave it "
                     "empty to check for no updates.",
                     programs));
  }
  PageControl1_->addTab(programs, "Programs");

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // With auto-default off on every button, only OK answers Enter.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* ok = button("butOK", "OK");
  ok->setDefault(true);
  QPushButton* cancel = button("butCancel", "Cancel");
  // No handler is connected to Help here.
  button("butHelp", "&Help");
  layout->addLayout(buttons);

  // Set before currentChanged is connected, so the initial page does not run PageControl1Change.
  PageControl1_->setCurrentIndex(g_lastPage);
  connect(PageControl1_, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(cbUnits_, &QComboBox::currentIndexChanged, this, [this] { cbUnitsChange(); });
  connect(ok, &QPushButton::clicked, this, [this] { butOKClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { butCancelClick(); });
  // Every value is checked as it is typed: a refused one is marked at once.
  const std::pair<QLineEdit*, const CHECKED_FIELD*> checked[] = {
      {edSimuResolution_, &ResolutionField()},
      {edRapidRate_, &RapidRateField()},
      {edAcceleration_, &AccelerationField()},
      {edMaxBlockRate_, &BlockRateField()},
      {edArcTolerance_, &ArcToleranceField()}};
  for (const auto& [edit, field] : checked)
    connect(edit, &QLineEdit::textChanged, this, [edit, field] { CheckEdit(edit, *field); });
  connect(edUpdateURL_, &QLineEdit::textChanged, this,
          [this] { chk_Mark(edUpdateURL_, UpdateAddressProblem(edUpdateURL_->text())); });
  // Runs after every label exists, since names are taken from the labels.
  dlg_NameControls(this);
}

void TfrmSettings::CheckEdit(QLineEdit* edit, const CHECKED_FIELD& field) {
  double value = 0.0;
  // Only the reason matters here; the value read is dropped.
  chk_Mark(edit, chk_Read(edit->text(), field, value));
}

void TfrmSettings::showEvent(QShowEvent* event) {
  // Filled before Qt shows the dialog, so each showing starts from the stored values and drops
  // edits that were never confirmed.
  FormShow();
  QDialog::showEvent(event);
}

void TfrmSettings::SetResolutionLabel() {
  lblSimuResolution_->setText("Resolution" + dlg_Q(Units_Suffix()));
  // The edit is named after its label, and a typed length means another length now.
  dlg_NameControls(this);
  // The same text means another length after a unit switch: "0.1" is 0.1 mm in Metric but 2.54 mm
  // in Imperial, so the mark is checked again.
  CheckEdit(edSimuResolution_, ResolutionField());
}

void TfrmSettings::FormShow() {
  // Kept so that Cancel can undo a unit switch, because cbUnitsChange sets Metric immediately.
  metricBackup_ = Metric;
  cbUnits_->setCurrentIndex(Metric ? 0 : 1);
  (View.shortcutB ? rbMMB_ : rbLMB_)->setChecked(true);
  (View.wheelDirection == 1 ? rbWheelDown_ : rbWheelUp_)->setChecked(true);

  const int n = Processors();
  lblMultiCore_->setText(n < 2 ? QString("Your PC has only 1 processor")
                               : QString("Your PC has %1 multi-processors").arg(n));
  const int m = MaxTask();
  cbMultiCore_->clear();
  for (int i = 1; i <= m; ++i) cbMultiCore_->addItem(QString::number(i));
  // A stored count of 0 or less would select nothing (and OK would store 0): take one job.
  cbMultiCore_->setCurrentIndex(std::max(0, std::min(m, reg_Get(regkey::UseTask, m)) - 1));

  SetResolutionLabel();
  edSimuResolution_->setText(dlg_Q(Units_curr(
      std::max(SIMU_MIN_RESOLUTION, reg_Get(regkey::SimulationRes, regdef::SimulationRes)))));

  const MACHINE_MOTION motion = te_MachineMotion();
  edRapidRate_->setText(dlg_GeneralFormat(motion.rapidRate));
  edAcceleration_->setText(dlg_GeneralFormat(motion.acceleration));
  // A negative stored block rate is shown as 0, "no limit".
  edMaxBlockRate_->setText(dlg_GeneralFormat(std::max(0.0, reg_Get(kRegMaxBlockRate, 0.0))));
  edArcTolerance_->setText(dlg_GeneralFormat(pp_ArcTolerance()));
  edEditorCommand_->setText(dlg_Q(reg_Get(kRegEditorCommand, "")));
  edUpdateURL_->setText(dlg_Q(reg_Get(UPDATE_URL_KEY, "")));
}

bool TfrmSettings::SayRefused() {
  const QString refused = chk_FirstRefused(this);
  if (refused.isEmpty()) return false;
  // The message names the first marked edit by its accessible name together with its reason.
  eah_Message("The settings were not changed: correct the marked value first.\n" + dlg_S(refused));
  return true;
}

void TfrmSettings::cbUnitsChange() {
  // Takes effect globally before OK; butCancelClick restores it.
  Metric = cbUnits_->currentIndex() == 0;
  SetResolutionLabel();
}

void TfrmSettings::PageControl1Change() {
  g_lastPage = PageControl1_->currentIndex();
  SetResolutionLabel();
  // Every tab change reloads the resolution text from the registry, replacing any step that was
  // typed but not yet stored.
  edSimuResolution_->setText(
      dlg_Q(Units_curr(reg_Get(regkey::SimulationRes, regdef::SimulationRes))));
}

void TfrmSettings::butOKClick() {
  // A refused value keeps the dialog open; nothing is stored.
  if (SayRefused()) return;
  // The reason is ignored because SayRefused has already confirmed that no edit is marked.
  const auto read = [](const QLineEdit* edit, const CHECKED_FIELD& field) {
    double value = 0.0;
    chk_Read(edit->text(), field, value);
    return value;
  };
  Metric = cbUnits_->currentIndex() == 0;
  View.shortcutB = rbMMB_->isChecked() ? 1 : 0;
  // Wheel down stores 1 and wheel up stores -1, the same values FormShow tests.
  View.wheelDirection = rbWheelDown_->isChecked() ? 1 : -1;
  // Index 0 is one job, so the index plus 1 is stored.
  reg_Set(regkey::UseTask, cbMultiCore_->currentIndex() + 1);
  reg_Set(regkey::SimulationRes,
          std::max(SIMU_MIN_RESOLUTION, read(edSimuResolution_, ResolutionField())));
  reg_Set(kRegRapidRate, read(edRapidRate_, RapidRateField()));
  reg_Set(kRegAcceleration, read(edAcceleration_, AccelerationField()));
  reg_Set(kRegMaxBlockRate, read(edMaxBlockRate_, BlockRateField()));
  reg_Set(regkey::ArcTolerance, read(edArcTolerance_, ArcToleranceField()));
  // Both texts are stored trimmed; an empty editor command and an empty address are stored as
  // such.
  reg_Set(kRegEditorCommand, dlg_S(edEditorCommand_->text().trimmed()));
  reg_Set(UPDATE_URL_KEY, dlg_S(edUpdateURL_->text().trimmed()));
  accept();
}

void TfrmSettings::butCancelClick() {
  // Only Metric needs restoring: every other setting is written only by OK.
  Metric = metricBackup_;
  QDialog::reject();
}

// Esc and the window frame cancel like the Cancel button.
void TfrmSettings::reject() { butCancelClick(); }
