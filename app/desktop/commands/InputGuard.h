#pragma once
// While a calculation or simulation runs, the window keeps painting and its 3D view keeps
// moving, but nothing else in it takes user input: an edit, a menu command or a second
// click would otherwise rebuild the model or the results the running work still reads.
// Closing the window waits for the end as well.
#include <QObject>
#include <QPointer>

class QWidget;

class InputGuard : public QObject {
  Q_OBJECT
 public:
  // Guards `window` (except `view` and its children) from construction to destruction.
  InputGuard(QWidget* window, QWidget* view);
  ~InputGuard() override;
  InputGuard(const InputGuard&) = delete;
  InputGuard& operator=(const InputGuard&) = delete;

  // Puts the guard ahead of event filters installed after it (the status-bar progress
  // installs one that would take ESC first).
  void Raise();

  // Number of user inputs held back so far (tests).
  int Dropped() const { return dropped_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Guarded(QObject* target) const;
  // The per-job progress window when it is shown.
  static QWidget* VisibleBars();

  QPointer<QWidget> window_;
  QPointer<QWidget> view_;
  int dropped_ = 0;
};
