#pragma once
// "Settings": display unit, mouse scheme and wheel direction of the 3D view, number of
// parallel jobs and the simulation resolution. The unit changes at once (so the dialog's own
// pages use it); Cancel puts back the unit it had when the dialog was shown.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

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

  QTabWidget* PageControl1_;
  QComboBox* cbUnits_;
  QRadioButton *rbLMB_, *rbMMB_, *rbWheelUp_, *rbWheelDown_;
  QLabel* lblMultiCore_;
  QComboBox* cbMultiCore_;
  QLabel* lblSimuResolution_;
  QLineEdit* edSimuResolution_;
  bool metricBackup_ = false;
};

// Test seam: the processor count the dialog works with (0 = the machine's own).
void settings_SetProcessorCountForTests(int processors);
