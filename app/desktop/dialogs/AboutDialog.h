#pragma once
// The about box: the program's title and version, the project file format version and the
// maker's details.
#include <QDialog>

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent);
};
