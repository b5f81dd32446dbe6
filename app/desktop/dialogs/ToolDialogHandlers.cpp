// What the "Milling Setup" dialog does: filling the controls from `cnc` and `mac`, the
// couplings of the step values to their percentages of the diameter, and OK, Cancel, Export,
// Import, Set as default and Load defaults.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/desktop/dialogs/AccessibleNames.h"
#include "app/desktop/dialogs/DialogSupport.h"
#include "app/desktop/dialogs/ToolDialog.h"
#include "app/desktop/dialogs/UpDown.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "post/Mac.h"
#include "post/PostProcessor.h"
#include "post/ShippedMachines.h"

namespace {

// Display converts millimetres to the current unit's text and Read converts typed text in the
// current unit back to millimetres; FineDisplay shows the converted value at higher resolution.
// FeedUnit is the symbol used in the feed-rate labels.
QString Display(double mm) { return dlg_Q(Units_curr(mm)); }
QString FineDisplay(double mm) { return dlg_GeneralFormat(Units_currHiRes(mm)); }
double Read(const QLineEdit* edit) { return Units_2mm(dlg_S(edit->text())); }
QString FeedUnit() { return Metric ? "mm" : "\""; }

// Whole part of a percentage; absurd inputs stay within int before the arrows clamp them.
int TruncToInt(double v) {
  // v == v is false only for NaN, which gives 0. Clamping to ±1e9 keeps the cast within the range
  // of int; for example, 1e12 becomes 1000000000.
  if (!(v == v)) return 0;
  return static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9)));
}

// strnlen stops at the field size, so a field with no NUL byte is never read past its end.
QString FieldText(const char* field, size_t size) {
  return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Machine texts keep CR LF line ends on disk; the memos work with bare line feeds. Texts
// written by older programs in an 8-bit code page are shown as Latin-1 rather than garbled.
QString MachineToMemo(const char* field, size_t size) {
  const QByteArray bytes(field, static_cast<qsizetype>(strnlen(field, size)));
  QStringDecoder utf8(QStringConverter::Utf8);
  QString text = utf8(bytes);
  // hasError() is set when the bytes are not valid UTF-8; the whole text is then taken byte for
  // byte as Latin-1.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  text.replace("\r\n", "\n");
  return text;
}

// Bringing CR LF down to LF first keeps existing CR LF pairs from becoming CR CR LF. For example,
// "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
std::string MemoToMachine(const QPlainTextEdit* memo) {
  QString text = memo->toPlainText();
  text.replace("\r\n", "\n");
  text.replace('\n', "\r\n");
  return text.toUtf8().toStdString();
}

// Copies text into a NUL-terminated field, cut to fit without splitting a UTF-8 character.
template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
  // n is at most N-1, which leaves the last byte for the NUL. While the byte at the cut is a UTF-8
  // continuation byte (10xxxxxx), the cut moves back one byte. For example, with N=5 and the bytes
  // a b c C3 A9, n starts at 4, A9 moves it to 3, and "abc" is copied.
  size_t n = std::min(text.size(), N - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // Zeroing the whole field first leaves it NUL-terminated and clears any bytes left over from a
  // longer text.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

// The name without the extension of its file name part.
QString WithoutExtension(const QString& path) {
  // Only a dot in the file name part counts, so a dot in a folder name is ignored. "/a.b/tool.cnc"
  // gives "/a.b/tool"; a name without a dot comes back unchanged.
  const QString name = dlg_FileNamePart(path);
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) return path;
  return path.left(path.size() - (name.size() - dot));
}

const char* const kToolFilter = "VORN 4D Tool Definition File (*.CNC *.cnc)";

QString g_programDirForTests;

QString ProgramDir() {
  return g_programDirForTests.isEmpty() ? QCoreApplication::applicationDirPath()
                                        : g_programDirForTests;
}

}  // namespace

void tool_SetProgramDirForTests(const QString& dir) { g_programDirForTests = dir; }

// The controls are filled from the records every time the dialog is shown.
void TfrmTool::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

double TfrmTool::DiameterMm() const { return Read(edD_); }

// The backup is taken first, so Cancel restores cnc as it was at this point. The backup is taken
// again whenever Import or Load defaults call this method.
void TfrmTool::FormShow() {
  cncBackup = cnc;
  pageMillingSetup_->setCurrentWidget(tabTool_);
  setWindowTitle("Milling Setup: " +
                 dlg_FileNamePart(FieldText(cnc.fileName, sizeof cnc.fileName)));
  const QString suffix = dlg_Q(Units_Suffix());
  const double toolRadius = cnc.toolRadius;

  lblD_->setText("Tool diameter (d)" + suffix);
  // The record stores a radius, but the dialog shows and edits diameters; the same holds for the
  // rawstock addition below.
  edD_->setText(Display(2 * toolRadius));
  lblLc_->setText("Cutting length (Lc)" + suffix);
  edLc_->setText(Display(cnc.cuttingLength));
  lblLt_->setText("Tool length (Lt)" + suffix);
  edLt_->setText(Display(cnc.toolLength));
  edSpindle_->setText(dlg_GeneralFormat(cnc.spindleSpeed));

  lblMaterialLeft_->setText("Material left" + suffix);
  edMaterialLeft_->setText(Display(cnc.materialLeft));
  chkKappa_->setChecked(cnc.dataReduction);
  lblFeedPlunge_->setText("Plunge feed rate [" + FeedUnit() + "/min]");
  edFeedPlunge_->setText(Display(cnc.plungeFeed));

  edAddDia_->setText(Display(2 * cnc.addToRadius));
  lblAddDia_->setText("Add to diameter" + suffix);
  edAddX_->setText(Display(cnc.addToX));
  lblAddX_->setText("Add to X" + suffix);
  edAddY_->setText(Display(cnc.addToY));
  lblAddY_->setText("Add to Y" + suffix);
  const bool box = cnc.rawstockBox;
  rbRawstockBox_->setChecked(box);
  rbRawstockCylinder_->setChecked(!box);
  // setChecked does not emit clicked, so the matching rawstock handler is called directly to lay
  // out the page.
  if (box)
    rbRawstockBoxClick();
  else
    rbRawstockCylinderClick();

  lblSafetyHeight_->setText("Safety height over material" + suffix);
  edSafetyHeight_->setText(Display(cnc.safetyHeight));
  // Stored values 0, 1 and 2 select inside, on and outside contour; any other value leaves all
  // three buttons unchecked.
  const int side = cnc.offsetSide;
  rbInsideContour_->setChecked(side == 0);
  rbOnContour_->setChecked(side == 1);
  rbOutsideContour_->setChecked(side == 2);

  lblStepZ_->setText("Step down in Z" + suffix);
  edStepZ_->setText(Display(cnc.stepDown));
  lblMaxF_->setText("Max feed rate [" + FeedUnit() + "/min]");
  edMaxF_->setText(Display(cnc.maxFeed));
  lblMinF_->setText("Min feed rate [" + FeedUnit() + "/min]");
  edMinF_->setText(Display(cnc.minFeed));

  // The range is set before the percentage text because writing that text runs StepPctChange,
  // which clamps to it. For example, with d = 6 and stepOver = 0.6, the percentage "10" is
  // written, and the step is rewritten as 10·6/100 = 0.6.
  updnStepPct_->SetRange(1, 100);
  lblStepOver_->setText("Step over (A)" + suffix);
  edStepOver_->setText(FineDisplay(cnc.stepOver));
  edStepPct_->setText(dlg_GeneralFormat(cnc.stepOver / (2 * toolRadius) * 100));
  updnStepPctZ_->SetRange(1, 100);
  edStepPctZ_->setText(dlg_GeneralFormat(cnc.stepDown / (2 * toolRadius) * 100));

  SetScallopHeight();
  MemoHead_->setPlainText(MachineToMemo(mac.macHeader, sizeof mac.macHeader));
  MemoTail_->setPlainText(MachineToMemo(mac.macTail, sizeof mac.macTail));
  // The "shown" property keeps the text as displayed, so ApplyOk can tell whether the user changed
  // a memo.
  MemoHead_->setProperty("shown", MemoHead_->toPlainText());
  MemoTail_->setProperty("shown", MemoTail_->toPlainText());

  // Item 0 is a placeholder with no data; each shipped machine carries its file path as item data.
  // The box is enabled only when at least one machine was found.
  cbMachine_->clear();
  cbMachine_->addItem("Load machine file...");
  for (const SHIPPED_MACHINE& m : mac_ShippedMachines(dlg_S(ProgramDir())))
    cbMachine_->addItem(dlg_Q(m.name), dlg_Q(m.path));
  cbMachine_->setEnabled(cbMachine_->count() > 1);
}

void TfrmTool::cbMachineChange(int index) {
  const QString path = cbMachine_->itemData(index).toString();
  // The placeholder carries no path, so picking it does nothing.
  if (path.isEmpty()) return;
  // The file is read through `mac` (with the loader's checks) and `mac` put back at once: the
  // memos carry the texts, so OK keeps them and Cancel leaves the record as it was.
  auto backup = std::make_unique<MAC>(mac);
  std::string error;
  // A true result means the load failed, with the reason in error. The texts are taken from mac
  // before mac is put back.
  const bool failed = mac_UseMachineFile(dlg_S(path), &error);
  const QString head = MachineToMemo(mac.macHeader, sizeof mac.macHeader);
  const QString tail = MachineToMemo(mac.macTail, sizeof mac.macTail);
  mac = *backup;
  if (failed) {
    eah_Message("Can't load the machine file!\n" + error);
    // After a failure, the combo box goes back to the placeholder and the memos keep their text.
    cbMachine_->setCurrentIndex(0);
    return;
  }
  MemoHead_->setPlainText(head);
  MemoTail_->setPlainText(tail);
  controllerChosen_ = true;
}

// Scallop height between two ball passes: S = r − √(r² − A²/4). For example, d = 6 and A = 2 give
// 3 − √8 ≈ 0.172.
void TfrmTool::SetScallopHeight() {
  const double a = Read(edStepOver_);
  const double r = Read(edD_) * 0.5;
  const double underRoot = r * r - a * a / 4;
  // A step wider than the cutter (or a negative one wider than it) leaves no defined scallop.
  if (a > 2 * r || underRoot < 0) {
    lblScallopHeight_->setText("Scallop height (S): Undefined");
    return;
  }
  const double s = r - std::sqrt(underRoot);
  lblScallopHeight_->setText("Scallop height (S): " + FineDisplay(s) + (Metric ? "mm" : "\""));
}

// Parses the percentage, clamps it to the arrows' range, sets the arrows to its whole part, and
// writes back the clamped value. The step becomes p·d/100, so 150 % with d = 6 becomes 100 % and a
// step of 6.
void TfrmTool::StepPctChange(QLineEdit* pctEdit, TUpDown* upDown, QLineEdit* stepEdit) {
  const double d = DiameterMm();
  double p = div_StrToFloat(dlg_S(pctEdit->text()));
  p = div_Clamp(p, upDown->Min(), upDown->Max());
  upDown->SetPosition(TruncToInt(p));
  pctEdit->setText(dlg_GeneralFormat(p));
  stepEdit->setText(FineDisplay(p * d / 100));
}

void TfrmTool::edStepPctChange() {
  StepPctChange(edStepPct_, updnStepPct_, edStepOver_);
  SetScallopHeight();
}

// Step down has no scallop, so nothing is recomputed after it.
void TfrmTool::edStepPctZChange() { StepPctChange(edStepPctZ_, updnStepPctZ_, edStepZ_); }

// Sets the percentage to the truncated A/d·100; A = 1.5 and d = 6 give 25. With a zero diameter,
// the percentage is left as it is instead of dividing by zero.
void TfrmTool::edStepOverChange() {
  const double a = Read(edStepOver_);
  const double d = DiameterMm();
  if (d != 0) {
    updnStepPct_->SetPosition(TruncToInt(a / d * 100));
    edStepPct_->setText(QString::number(updnStepPct_->Position()));
  }
  SetScallopHeight();
}

// Same coupling for the step down, without a scallop update.
void TfrmTool::edStepZChange() {
  const double z = Read(edStepZ_);
  const double d = DiameterMm();
  if (d != 0) {
    updnStepPctZ_->SetPosition(TruncToInt(z / d * 100));
    edStepPctZ_->setText(QString::number(updnStepPctZ_->Position()));
  }
}

// The step follows the arrow position: d = 6 at position 30 gives 1.8.
void TfrmTool::updnStepPctClick() {
  const int position = updnStepPct_->Position();
  edStepOver_->setText(FineDisplay(DiameterMm() * position / 100));
  edStepPct_->setText(QString::number(position));
  SetScallopHeight();
}

void TfrmTool::updnStepPctZClick() {
  const int position = updnStepPctZ_->Position();
  edStepZ_->setText(FineDisplay(DiameterMm() * position / 100));
  edStepPctZ_->setText(QString::number(position));
}

void TfrmTool::edDChange() { SetScallopHeight(); }

// The percentages are reapplied only when the Options page becomes current; switching to any other
// tab changes nothing.
void TfrmTool::pageMillingSetupChange() {
  // Both steps follow a changed diameter at their percentages.
  if (pageMillingSetup_->currentWidget() != tabOptions_) return;
  edStepPctChange();
  edStepPctZChange();
}

// The tool type is always 'R'. On a non-positive radius or cutting length, the method stops after
// the message and leaves the rest of tool as it was. Fields not shown on the page are copied from
// cnc, so ApplyOk's copy-back keeps them.
void TfrmTool::GetToolInfo(Cnc& tool) {
  tool.toolType = 'R';
  const double r = Read(edD_) * 0.5;
  if (r <= 0) {
    eah_Message("Error in Ball-end tool definition!");
    modalResult_ = 3;
    return;
  }
  const double lc = Read(edLc_);
  if (lc <= 0) {
    eah_Message("Error in Cutting length definitiom (Lc<=0)");
    modalResult_ = 3;
    return;
  }
  tool.toolRadius = r;
  tool.toolTopRadius = cnc.toolTopRadius;
  tool.u554 = cnc.u554;
  tool.u562 = cnc.u562;
  tool.u586 = cnc.u586;
  tool.taperHeight = cnc.taperHeight;
  tool.toolLength = cnc.toolLength;
  tool.cuttingLength = lc;
  // The speed is truncated and held within 1000–15000: "20000.7" gives 15000 and "500" gives 1000.
  tool.spindleSpeed =
      std::trunc(div_Clamp(std::trunc(div_StrToFloat(dlg_S(edSpindle_->text()))), 1000, 15000));
  tool.stepDown = Read(edStepZ_);
}

int TfrmTool::ApplyOk() {
  modalResult_ = 1;
  // The tool record is a fresh, separate Cnc; GetToolInfo fills it, and its fields are copied into
  // cnc one by one.
  auto tool = std::make_unique<Cnc>();
  GetToolInfo(*tool);
  cnc.toolType = tool->toolType;
  cnc.toolRadius = tool->toolRadius;
  cnc.toolTopRadius = tool->toolTopRadius;
  cnc.u554 = tool->u554;
  cnc.u562 = tool->u562;
  cnc.u586 = tool->u586;
  cnc.taperHeight = tool->taperHeight;
  cnc.toolLength = tool->toolLength;
  cnc.cuttingLength = tool->cuttingLength;
  cnc.spindleSpeed = tool->spindleSpeed;
  cnc.stepDown = tool->stepDown;

  const double materialLeft = Read(edMaterialLeft_);
  // A negative material left must stay below the tool radius in size: with radius 3, an entry of
  // −3 is refused with result 3, after the tool fields have already been written to cnc.
  if (-materialLeft >= cnc.toolRadius) {
    eah_Message("Negative Material left is too big for the choosen tool (Finishing)!");
    return modalResult_ = 3;
  }
  cnc.materialLeft = materialLeft;
  cnc.dataReduction = chkKappa_->isChecked();
  // Feed rates drop their sign and are at least 10.
  cnc.plungeFeed = std::max(10.0, std::fabs(Read(edFeedPlunge_)));
  const double stepAlongBase = cnc.stepAlongBase;
  // The step along is the largest of its base value, half the material left, and 0.01.
  cnc.stepAlong = std::max({stepAlongBase, materialLeft * 0.5, 0.01});
  cnc.rawstockBox = rbRawstockBox_->isChecked();
  cnc.addToRadius = std::fabs(Read(edAddDia_) * 0.5);
  cnc.safetyHeight = std::fabs(Read(edSafetyHeight_));
  cnc.addToX = std::fabs(Read(edAddX_));
  cnc.addToY = std::fabs(Read(edAddY_));
  cnc.gouge = chkGouge_->isChecked();
  // The offset side is always stored as 1, whichever offset button is checked.
  cnc.offsetSide = 1;

  // Reapplying the percentage first makes the stored step down follow the current diameter; a
  // value of zero or less is stored as 25.4.
  edStepPctZChange();
  const double stepDown = Read(edStepZ_);
  cnc.stepDown = stepDown <= 0 ? 25.4 : stepDown;
  cnc.minFeed = std::max(10.0, std::fabs(Read(edMinF_)));
  cnc.maxFeed = std::max(10.0, std::fabs(Read(edMaxF_)));
  // Same for the step over; its size is stored, and zero becomes 1.0.
  edStepPctChange();
  const double stepOver = std::fabs(Read(edStepOver_));
  cnc.stepOver = stepOver == 0 ? 1.0 : stepOver;

  // A memo left as shown keeps its bytes as they were (whatever their code page). The fields
  // hold one byte less than their size (the NUL): warn whenever text is lost.
  if (MemoHead_->toPlainText() != MemoHead_->property("shown").toString()) {
    const std::string head = MemoToMachine(MemoHead_);
    // At least as many bytes as the field size means the text does not fit, because one byte is
    // kept for the NUL.
    if (head.size() >= sizeof mac.macHeader)
      eah_Message("Header information exceed max length!\nPart of it will be truncated");
    CopyCut(mac.macHeader, head);
  }
  if (MemoTail_->toPlainText() != MemoTail_->property("shown").toString()) {
    const std::string tail = MemoToMachine(MemoTail_);
    if (tail.size() >= sizeof mac.macTail)
      eah_Message("Tail information exceed max length!\nPart of it will be truncated");
    CopyCut(mac.macTail, tail);
  }
  return modalResult_;
}

// Pairs each edit with its cnc field description. Every text change checks the edit again and
// marks it.
void TfrmTool::BuildChecks() {
  const auto& t = cnc_Fields();
  checked_ = {
      {edD_, chk_Field(t, "toolRadius", true, 0.5)},
      {edLc_, chk_Field(t, "cuttingLength")},
      {edMaterialLeft_, chk_Field(t, "materialLeft")},
      {edSafetyHeight_, chk_Field(t, "safetyHeight", true, 1.0, true)},
      {edStepOver_, chk_Field(t, "stepOver")},
      {edStepZ_, chk_Field(t, "stepDown")},
      {edMaxF_, chk_Field(t, "maxFeed", true, 1.0, true)},
      {edMinF_, chk_Field(t, "minFeed", true, 1.0, true)},
      {edFeedPlunge_, chk_Field(t, "plungeFeed", true, 1.0, true)},
      {edSpindle_, chk_Field(t, "spindleSpeed", false)},
      {edAddDia_, chk_Field(t, "addToRadius", true, 0.5, true)},
      {edAddX_, chk_Field(t, "addToX", true, 1.0, true)},
      {edAddY_, chk_Field(t, "addToY", true, 1.0, true)},
  };
  for (const auto& [edit, field] : checked_)
    connect(edit, &QLineEdit::textChanged, this,
            [this, edit = edit, field = field] { CheckEdit(edit, field); });
  dlg_NameControls(this);
}

// Only the accepted-or-refused result is used for the mark; the value that was read is dropped.
void TfrmTool::CheckEdit(QLineEdit* edit, const CHECKED_FIELD& field) {
  double value = 0.0;
  chk_Mark(edit, chk_Read(edit->text(), field, value));
}

QString TfrmTool::RefusedInput() const { return chk_FirstRefused(this); }

bool TfrmTool::SayRefused() {
  // Labels follow the unit switch; the names are taken again before they are quoted.
  dlg_NameControls(this);
  const QString refused = RefusedInput();
  if (refused.isEmpty()) return false;
  eah_Message("The milling setup was not changed: correct the marked value first.\n" +
              dlg_S(refused));
  return true;
}

void TfrmTool::butOKClick() {
  // A refused value keeps the dialog open with the records and the files as they were.
  if (SayRefused()) return;
  // Every shipped controller reads arcs: choosing one turns arc fitting on at the default
  // tolerance, unless the user has set a tolerance of their own.
  if (controllerChosen_ && pp_ArcTolerance() == 0.0)
    reg_Set(regkey::ArcTolerance, kDefaultArcTolerance);
  // The dialog closes with 1, or with 3 after an error found while applying.
  done(ApplyOk());
}

// Only cnc is restored from the backup, and the dialog closes with result 2.
void TfrmTool::butCancelClick() {
  cnc = cncBackup;
  QDialog::done(2);
}

// Esc and the window frame cancel like the Cancel button.
void TfrmTool::reject() { butCancelClick(); }

// Export and Set default apply first and then still reach here, so an apply error closes the
// dialog with 3 even after the file step.
void TfrmTool::CloseIfFailed() {
  if (modalResult_ == 3) done(3);
}

void TfrmTool::sbExportClick() {
  if (SayRefused()) return;
  // Applying first makes the exported file hold the values shown in the dialog.
  ApplyOk();
  FileDialogRequest request;
  request.save = true;
  request.title = "Save VORN 4D Tool Definition";
  request.filter = kToolFilter;
  request.folder = toolFolder_;
  request.fileName = WithoutExtension(lastToolFile_);
  request.defaultSuffix = "CNC";
  const QString chosen = dlg_AskFileName(this, request);
  if (chosen.isEmpty()) return CloseIfFailed();
  // Whatever extension was typed, it is replaced by ".CNC": "/t/mill.cnc" becomes "/t/mill.CNC".
  const QString name = WithoutExtension(chosen) + ".CNC";
  // Overwriting needs an explicit OK; Cancel is the default answer.
  if (QFileInfo::exists(name) &&
      eah_Ask("The file already exist.\nDo you want to replace it?", "Confirm overwrite",
              MsgButtons::OkCancel, MsgIcon::Warning, MsgResult::Cancel) != MsgResult::Ok)
    return CloseIfFailed();
  // The name and folder are remembered before saving, so the next export or import starts from
  // them.
  lastToolFile_ = name;
  toolFolder_ = QFileInfo(name).absolutePath();
  cnc.SaveCncParmAs(dlg_S(name));
  setWindowTitle("Tool parameters: " +
                 dlg_FileNamePart(FieldText(cnc.fileName, sizeof cnc.fileName)));
  CloseIfFailed();
}

void TfrmTool::sbImportClick() {
  FileDialogRequest request;
  request.title = "Open \u00a8VORN 4D Tool Definition";
  request.filter = kToolFilter;
  request.folder = toolFolder_;
  request.fileName = lastToolFile_;
  request.defaultSuffix = "CNC";
  const QString chosen = dlg_AskFileName(this, request);
  if (chosen.isEmpty()) return;
  lastToolFile_ = chosen;
  toolFolder_ = QFileInfo(chosen).absolutePath();
  // A true result means the load failed. FormShow runs either way, refilling the controls from cnc
  // and taking the backup again.
  if (cnc.LoadCncParm(dlg_S(chosen))) eah_Message("Can't load CNC definition file!");
  FormShow();
}

void TfrmTool::sbDefaultClick() {
  if (SayRefused()) return;
  // Applying first makes the default file hold the values shown in the dialog.
  ApplyOk();
  // The user's own choice: a default tool file held back as unusable may now be replaced.
  div_ReleaseFile(Cnc::DefaultFileName());
  if (cnc.SaveCncParmAsDefault()) eah_Message("Can't write file to disk!");
  setWindowTitle("Tool parameters: " +
                 dlg_FileNamePart(FieldText(cnc.fileName, sizeof cnc.fileName)));
  CloseIfFailed();
}

// The defaults go straight into cnc; FormShow shows them and makes them the state Cancel returns
// to.
void TfrmTool::sbLoadDefaultsClick() {
  cnc.LoadCncParmDefaults();
  FormShow();
}

// Box: shows the centre-of-rotation panel and the X and Y rows, hides the diameter row, and moves
// the X row up into row 0.
void TfrmTool::rbRawstockBoxClick() {
  lblRawstockPicture_->setText("[Box]");
  lblRawstockInfo_->setText(
      "The Box type rawstock is defined as the bounding box of the scan. You can add an amount "
      "of extra material to the rawstock in X and Y. Center of rotation is not necessarily in "
      "the center");
  pnlCenterOfRotation_->show();
  lblAddDia_->hide();
  edAddDia_->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{lblAddX_, edAddX_, lblAddY_, edAddY_})
    w->show();
  rawstockGrid_->addWidget(lblAddX_, 0, 0);
  rawstockGrid_->addWidget(edAddX_, 0, 1);
}

// Cylinder: shows only the diameter row and hides the centre panel. The X row is put back in row
// 1, under the diameter.
void TfrmTool::rbRawstockCylinderClick() {
  lblRawstockPicture_->setText("[Cylinder]");
  lblRawstockInfo_->setText(
      "The Cylinder type rawstock is defined as the bounding cylinder of the scan with center in "
      "X0 Y0. You can add extra material to the rawstock diameter. Center of rotation is in the "
      "center of the cylinder");
  pnlCenterOfRotation_->hide();
  lblAddDia_->show();
  edAddDia_->show();
  for (QWidget* w : std::initializer_list<QWidget*>{lblAddX_, edAddX_, lblAddY_, edAddY_})
    w->hide();
  rawstockGrid_->addWidget(lblAddX_, 1, 0);
  rawstockGrid_->addWidget(edAddX_, 1, 1);
}

// The gouge labels and edits are enabled only while the box is checked.
void TfrmTool::chkGougeClick() {
  const bool on = chkGouge_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblGougeX_, lblGougeY_, lblGougeZ_, edGougeX_,
                                                    edGougeY_, edGougeZ_})
    w->setEnabled(on);
}
