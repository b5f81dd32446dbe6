#pragma once
// A pair of arrow buttons that steps a whole-number position between a minimum and a maximum,
// beside an edit that shows the value (the edit itself belongs to the dialog).
#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetRange(int min, int max);
  // Kept within the range, as the arrows keep it.
  void SetPosition(int position);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  // An arrow was pressed; the position has already moved (or stayed at its limit).
  void clicked(bool up);

 private:
  void Step(bool up);

  QToolButton* up_;
  QToolButton* down_;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};
