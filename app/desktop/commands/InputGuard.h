#pragma once
// While a calculation or simulation runs, the window keeps painting and its 3D view keeps
// moving, but nothing else in it takes user input: an edit, a menu command or a second
// click would otherwise rebuild the model or the results the running work still reads.
// Closing the window waits for the end as well. ESC passes: the front end takes it as the
// request to stop the work.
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Guarded(QObject* target) const;

  QPointer<QWidget> window_;
  QPointer<QWidget> view_;
};
