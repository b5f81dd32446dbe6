/*
 * Shows a non-modal, always-on-top window of progress bars, one per job, stacked 15 pixels apart.
 * ShowBars adds bars and sizes and centres the window, SetBarPos moves one bar, and CloseBars
 * deletes them all and hides the window. ESC or a close request only raises a flag that Abort
 * reports and clears.
 */
#include "app/desktop/frontend/MultiProgressBars.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>

namespace {
constexpr int kBarLeft = 10, kBarTop = 10, kBarPitch = 15, kBarWidth = 500, kBarHeight = 10;
}

TfrmMultiProgressBars::TfrmMultiProgressBars(QWidget* parent) : QDialog(parent) {
  setObjectName("frmMultiProgressBars");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setModal(false);
}

void TfrmMultiProgressBars::ShowBars(const QString& caption, unsigned count) {
  abort_ = false;
  for (unsigned i = 0; i < count; ++i) {
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    // New bars stack below any already shown: with two bars present, the next one's top is 10 + 15
    // * 2 = 40.
    bar->setGeometry(kBarLeft, kBarTop + kBarPitch * static_cast<int>(bars_.size()), kBarWidth,
                     kBarHeight);
    bar->show();
    bars_.push_back(bar);
  }
  if (!bars_.empty()) {
    const QRect last = bars_.back()->geometry();
    // Three bars end at right 509 and bottom 49, so the window becomes 550 by 130.
    setFixedSize(last.right() + 1 + 40, last.bottom() + 1 + 80);
  }
  setWindowTitle(caption);
  if (QWidget* owner = parentWidget()) {
    const QRect frame = owner->frameGeometry();
    move(frame.center() - rect().center());
  }
  show();
  raise();
  activateWindow();
  QCoreApplication::processEvents();
}

void TfrmMultiProgressBars::SetBarPos(int i, int position) {
  if (i < 0 || i >= BarCount()) return;
  bars_[static_cast<size_t>(i)]->setValue(position);
  raise();
}

bool TfrmMultiProgressBars::Abort() {
  const bool was = abort_;
  abort_ = false;
  return was;
}

void TfrmMultiProgressBars::CloseBars() {
  for (QProgressBar* bar : bars_) delete bar;
  bars_.clear();
  closing_ = true;
  hide();
  closing_ = false;
}

void TfrmMultiProgressBars::keyPressEvent(QKeyEvent* event) {
  // ESC must not close the window as it would a dialog: the jobs decide when it goes.
  if (event->key() == Qt::Key_Escape) {
    abort_ = true;
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmMultiProgressBars::closeEvent(QCloseEvent* event) {
  // With no bars, or while CloseBars hides the window, it closes normally; otherwise the request
  // becomes an abort and the window stays.
  if (closing_ || bars_.empty()) {
    QDialog::closeEvent(event);
    return;
  }
  abort_ = true;
  event->ignore();
}
