#pragma once
// "Prebench DXF": the side profile of the prebench block, or the two section profiles of its
// 180 degree channel, for a hot-wire cutter. Shows the values it takes from the main window,
// asks for the clearance height and saves the profile as DXF.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
struct BASE;

class TfrmPrebenchDXF : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPrebenchDXF(QWidget* parent);

  // Shows the dialog modally for the record and the channel slot (-1: the block profile).
  int Run(BASE& base, int channel);

  // The file written by the last Save DXF (empty when none).
  const QString& WrittenFile() const { return written_; }

 public slots:
  void butMakeDXFClick();

 private:
  void FormShow();

  BASE* base_ = nullptr;
  int channel_ = -1;
  QString written_;
  QLabel* lblPrebenchDiameter;
  QLabel* lblPrebenchApexHeight;
  QLabel* lblChannelDraftAngle;
  QLabel* lblChannelType;
  QLabel* lblBlend;
  QLabel* lblCleranceHeight;
  QLineEdit* edCleranceHeight;
  QPushButton* butMakeDXF;
  QPushButton* butCancel;
};
