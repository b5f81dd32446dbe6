#include "app/desktop/commands/InputGuard.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "app/desktop/frontend/MultiProgressBars.h"

InputGuard::InputGuard(QWidget* window, QWidget* view) : window_(window), view_(view) {
  qApp->installEventFilter(this);
}

InputGuard::~InputGuard() { qApp->removeEventFilter(this); }

void InputGuard::Raise() {
  // The filter installed last sees the events first.
  qApp->removeEventFilter(this);
  qApp->installEventFilter(this);
}

bool InputGuard::Guarded(QObject* target) const {
  if (!window_) return false;
  if (auto* action = qobject_cast<QAction*>(target)) {
    // A menu command or its shortcut: guarded when the action belongs to the window.
    for (QObject* o = action; o; o = o->parent()) {
      if (o == window_) return true;
    }
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(target);
  if (!widget) return false;
  if (view_ && (widget == view_ || view_->isAncestorOf(widget))) return false;
  // Only the window itself: the per-job progress window (which takes ESC) and the dialogs
  // are windows of their own even when the main window is their parent.
  return widget->window() == window_;
}

QWidget* InputGuard::VisibleBars() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* bars = qobject_cast<TfrmMultiProgressBars*>(w); bars && bars->isVisible()) {
      return bars;
    }
  }
  return nullptr;
}

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // ESC is how the user stops the running work. While the per-job window is up it goes
      // there, wherever the keyboard focus is: the status-bar progress would otherwise take
      // it as its own abort request, which nobody reads while the jobs run.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (event->type() != QEvent::KeyPress) return false;
        QWidget* bars = VisibleBars();
        if (!bars) return false;
        static_cast<QObject*>(bars)->event(event);  // straight to it, past other filters
        return true;
      }
      if (!Guarded(watched)) return false;
      ++dropped_;
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::Drop:
      if (!Guarded(watched)) return false;
      ++dropped_;
      return true;
    case QEvent::Close:
      if (watched != window_) return false;
      event->ignore();
      ++dropped_;
      return true;
    default: return false;
  }
}
