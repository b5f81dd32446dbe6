#pragma once
// "Milling Setup": the milling parameters of `cnc` and the machine header and tail of `mac`.
// The dialog edits the records directly; Cancel puts back the copy taken when it was shown
// (or when a tool file was imported or the defaults reloaded).
#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

#include "app/desktop/dialogs/CheckedInput.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;
class QGridLayout;
class TUpDown;
struct Cnc;

class TfrmTool : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTool(QWidget* parent);
  ~TfrmTool() override;

  // Event handlers, named after their control.
  void FormShow();
  void butOKClick();
  void butCancelClick();
  void sbExportClick();
  void sbImportClick();
  void sbDefaultClick();
  void sbLoadDefaultsClick();
  void pageMillingSetupChange();
  void edDChange();
  void edStepOverChange();
  void edStepPctChange();
  void updnStepPctClick();
  void edStepZChange();
  void edStepPctZChange();
  void updnStepPctZClick();
  void rbRawstockBoxClick();
  void rbRawstockCylinderClick();
  void chkGougeClick();
  // A shipped controller machine file was picked: its header and tail go into the memos.
  void cbMachineChange(int index);

  void SetScallopHeight();
  // Fills tool from the tool page; on an error shows it and sets the modal result to 3.
  void GetToolInfo(Cnc& tool);

  // Folder of tool files ("CncParmDir") and the tool file last exported or imported (kept
  // while the program runs, whichever dialog object showed it).
  const QString& ToolFolder() const { return toolFolder_; }
  static const QString& LastToolFile() { return lastToolFile_; }

  void reject() override;

  // The first refused edit as "label: reason"; empty when every checked edit holds a value
  // the tool file may take. OK, Export and Default wait until it is empty.
  QString RefusedInput() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildToolPage();
  void BuildOptionsPage();
  void BuildFeedratePage();
  void BuildHeaderTailPage();
  void BuildHiddenPages();
  void BuildButtons();
  // Everything OK does to the records; returns the modal result (1, or 3 after an error).
  int ApplyOk();
  double DiameterMm() const;
  // The shared coupling of a percentage edit to its step edit.
  void StepPctChange(QLineEdit* pctEdit, TUpDown* upDown, QLineEdit* stepEdit);
  void CloseIfFailed();
  // The edits checked against the tool file's field ranges, marked as they change.
  void BuildChecks();
  void CheckEdit(QLineEdit* edit, const CHECKED_FIELD& field);
  // Says why nothing is taken when an edit is refused; true then.
  bool SayRefused();

  QTabWidget* pageMillingSetup_;
  QWidget *tabTool_, *tabOptions_, *tabFeedrate_, *tabHeaderTail_;
  QWidget *tabGouge_, *tabDatareduction_, *tabRawstock_, *tabOffsetSide_;

  QLabel *lblD_, *lblLc_, *lblLt_;
  QLineEdit *edD_, *edLc_, *edLt_;
  QLabel *lblMaterialLeft_, *lblSafetyHeight_, *lblStepOver_, *lblScallopHeight_, *lblStepZ_;
  QLineEdit *edMaterialLeft_, *edSafetyHeight_, *edStepOver_, *edStepPct_, *edStepZ_, *edStepPctZ_;
  TUpDown *updnStepPct_, *updnStepPctZ_;
  QLabel *lblMaxF_, *lblMinF_, *lblFeedPlunge_;
  QLineEdit *edMaxF_, *edMinF_, *edFeedPlunge_, *edSpindle_;
  QPlainTextEdit *MemoHead_, *MemoTail_;
  QComboBox* cbMachine_;
  // A shipped controller was chosen: its arcs (G2/G3 with I J) are switched on by OK.
  bool controllerChosen_ = false;
  QCheckBox* chkGouge_;
  QLabel *lblGougeX_, *lblGougeY_, *lblGougeZ_;
  QLineEdit *edGougeX_, *edGougeY_, *edGougeZ_;
  QCheckBox* chkKappa_;
  QRadioButton *rbRawstockCylinder_, *rbRawstockBox_;
  QLabel *lblRawstockPicture_, *lblRawstockInfo_;
  QWidget* pnlCenterOfRotation_;
  QGridLayout* rawstockGrid_;
  QLabel *lblAddDia_, *lblAddX_, *lblAddY_;
  QLineEdit *edAddDia_, *edAddX_, *edAddY_;
  QRadioButton *rbInsideContour_, *rbOnContour_, *rbOutsideContour_;
  QPushButton *butCancel_, *butOK_, *butHelp_;
  QToolButton *sbExport_, *sbImport_, *sbDefault_, *sbLoadDefaults_;

  QString toolFolder_;
  static inline QString lastToolFile_;
  int modalResult_ = 1;
  std::vector<std::pair<QLineEdit*, CHECKED_FIELD>> checked_;
};

// Test seam: the program folder the shipped machine files are looked up from (empty = the
// running executable's folder).
void tool_SetProgramDirForTests(const QString& dir);
