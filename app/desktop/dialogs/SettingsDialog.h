#pragma once
// "Settings": display unit, mouse scheme and wheel direction of the 3D view, number of
// parallel jobs, the simulation resolution, the machine's rapid rate and acceleration (for the
// machining-time estimate), the editor program and the update address. The unit changes at once (so
// the dialog's own pages use it); Cancel puts back the unit it had when the dialog was shown.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
struct CHECKED_FIELD;

class TfrmSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSettings(QWidget* parent);

  void FormShow();
  void cbUnitsChange();
  void PageControl1Change();
  void butOKClick();
  void butCancelClick();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetResolutionLabel();
  static void CheckEdit(QLineEdit* edit, const CHECKED_FIELD& field);
  // True after telling the user which marked value keeps the settings from being stored.
  bool SayRefused();

  QTabWidget* PageControl1_;
  QComboBox* cbUnits_;
  QRadioButton *rbLMB_, *rbMMB_, *rbWheelUp_, *rbWheelDown_;
  QLabel* lblMultiCore_;
  QComboBox* cbMultiCore_;
  QLabel* lblSimuResolution_;
  QLineEdit* edSimuResolution_;
  QLineEdit *edRapidRate_, *edAcceleration_, *edEditorCommand_, *edUpdateURL_;
  QLineEdit *edArcTolerance_, *edMaxBlockRate_;
  bool metricBackup_ = false;
};

// Test seam: the processor count the dialog works with (0 = the machine's own).
void settings_SetProcessorCountForTests(int processors);
