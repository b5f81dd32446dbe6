#pragma once
// The per-job progress window: one bar per worker job, on top of the main window, not
// modal. ESC in it asks the running jobs to stop.
#include <QDialog>
#include <QString>
#include <vector>

class QProgressBar;

class TfrmMultiProgressBars : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMultiProgressBars(QWidget* parent = nullptr);

  void ShowBars(const QString& caption, unsigned count);
  void SetBarPos(int i, int position);
  // True exactly once after ESC was pressed in the window.
  bool Abort();
  // What ESC does (also when it is pressed in another window of the program meanwhile).
  void RequestAbort() { abort_ = true; }
  void CloseBars();

  int BarCount() const { return static_cast<int>(bars_.size()); }
  QProgressBar* Bar(int i) const { return bars_[static_cast<size_t>(i)]; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The window's close box is gone, but the window manager may still ask: treat it as ESC.
  void closeEvent(QCloseEvent* event) override;

 private:
  std::vector<QProgressBar*> bars_;
  bool abort_ = false;
  bool closing_ = false;
};
