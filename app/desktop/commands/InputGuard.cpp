#include "app/desktop/commands/InputGuard.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

InputGuard::InputGuard(QWidget* window, QWidget* view) : window_(window), view_(view) {
  qApp->installEventFilter(this);
}

InputGuard::~InputGuard() { qApp->removeEventFilter(this); }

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

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // ESC is how the user stops the running work: the front end's filter takes it.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return false;
      if (!Guarded(watched)) return false;
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::Drop:
      if (!Guarded(watched)) return false;
      return true;
    case QEvent::Close:
      if (watched != window_) return false;
      event->ignore();
      return true;
    default: return false;
  }
}
