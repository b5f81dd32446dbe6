#include "app/desktop/frontend/QtFrontEnd.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressBar>
#include <QUrl>
#include <algorithm>

#include "app/desktop/frontend/MultiProgressBars.h"
#include "app/desktop/frontend/StatusPanels.h"

namespace {

QMessageBox::Icon ToQt(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQt(MsgResult r) {
  switch (r) {
    case MsgResult::Ok: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

MsgResult FromQt(int button, MsgButtons offered) {
  switch (button) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: break;
  }
  // Closing the box with its title-bar button or ESC: the safe way out.
  return offered == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

bool IsPointerInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick: return true;
    default: return false;
  }
}

}  // namespace

QtFrontEnd::QtFrontEnd() = default;

QtFrontEnd::~QtFrontEnd() {
  watchingBars_ = false;
  SetFiltering(false);
  delete bar_;
}

void QtFrontEnd::AllocStatus(StatusPanels* panels, int panel, bool toTheEnd, bool smooth) {
  delete bar_;
  statusPanels_ = panels;
  if (panels == nullptr) return;
  barPanel_ = panel;
  barToTheEnd_ = toTheEnd;
  auto* bar = new QProgressBar(panels);
  bar->setObjectName("pbarStatus");
  bar->setMinimum(0);
  bar->setTextVisible(false);
  // Qt bars are always drawn smooth; `smooth` only mattered for the chunked classic look.
  (void)smooth;
  bar->hide();
  bar_ = bar;
  textPanel_ = toTheEnd ? -1 : panel + 1;
  PlaceBar();
}

void QtFrontEnd::PlaceBar() {
  if (!bar_ || !statusPanels_) return;
  StatusPanels* panels = statusPanels_;
  const int left = panels->PanelLeft(barPanel_);
  const int width = barToTheEnd_ ? panels->width() - left - 3 : panels->PanelWidth(barPanel_) - 3;
  bar_->setGeometry(left + 1, 2, std::max(width, 1), std::max(panels->height() - 3, 1));
}

void QtFrontEnd::AttachHint(StatusPanels* panels) { hintPanels_ = panels; }

TfrmMultiProgressBars& QtFrontEnd::Bars() {
  if (!bars_) {
    QWidget* owner = statusPanels_ ? statusPanels_->window() : nullptr;
    bars_ = new TfrmMultiProgressBars(owner);
  }
  return *bars_;
}

MsgResult QtFrontEnd::Ask(const std::string& text, const std::string& caption, MsgButtons buttons,
                          MsgIcon icon, MsgResult defaultAnswer) {
  QMessageBox box(QApplication::activeWindow());
  // Texts can come from files and user input: never let them be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  box.setIcon(ToQt(icon));
  box.setStandardButtons(ToQt(buttons));
  box.setDefaultButton(ToQt(defaultAnswer));
  if (!answers_.empty() || unattended_) {
    shownBoxes.push_back(
        {box.text(), box.windowTitle(), box.icon(), box.textFormat(), box.standardButtons()});
    if (answers_.empty()) return defaultAnswer;
    const MsgResult answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // The user must be able to click the box even in the middle of long work.
  const bool wasFiltering = filtering_, wasWatchingBars = watchingBars_;
  watchingBars_ = false;
  SetFiltering(false);
  const int result = box.exec();
  watchingBars_ = wasWatchingBars;
  SetFiltering(wasFiltering);
  return FromQt(result, buttons);
}

namespace {
// Long loops poll thousands of times a second. Every round of event processing may compose
// the whole window again with GL (a software renderer spends more on that than the loop on
// its work), so the window is kept alive at a steady rate instead: input is answered and ESC
// is seen within this time. A round that composes the window takes 30-40 ms under load, so
// this plus one such round stays near 100 ms; the row's own limit below keeps compositions
// rare however often the rounds come.
constexpr qint64 kEventIntervalMs = 50;
// The status row's texts and steps are shown at most this often: each change shown costs a
// composition of the whole window, which takes the processor from the work it reports on.
constexpr qint64 kRowShowMs = 250;
}  // namespace

void QtFrontEnd::StatusShow(const std::string& text, int maximum) {
  QuietRow(statusPanels_);
  statusText_ = QString::fromStdString(text);
  if (bar_) {
    PlaceBar();
    bar_->setMaximum(std::max(maximum, 0));
    bar_->setValue(0);
    bar_->show();
  }
  if (statusPanels_ && textPanel_ >= 0) statusPanels_->SetText(textPanel_, statusText_);
  escapePressed_ = false;
  SetFiltering(true);
}

void QtFrontEnd::StatusSet(int position) {
  QuietRow(statusPanels_);
  if (bar_) {
    // A progress bar paints itself at once on every visible step, and in a window with a GL
    // view each such paint composes the whole window again. Queued instead, the steps of a
    // long loop collapse into one paint whenever the window's events run.
    bar_->setUpdatesEnabled(false);
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
    bar_->setUpdatesEnabled(true);
  }
  if (statusPanels_ && textPanel_ >= 0) statusPanels_->SetText(textPanel_, statusText_);
}

void QtFrontEnd::StatusHide() {
  QuietRow(statusPanels_);
  // Input that came since the last round is still held back, not delivered after the work.
  if (filtering_) QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (bar_) bar_->hide();
  if (statusPanels_ && textPanel_ >= 0) statusPanels_->SetText(textPanel_, QString());
  statusText_.clear();
  SetFiltering(false);
  escapePressed_ = false;
}

void QtFrontEnd::QuietRow(StatusPanels* row) {
  if (!row) return;
  // A change within kRowShowMs of the last one shown waits, with every other change of the
  // row, for one paint at the end of that time; the texts and values are current meanwhile.
  if (!rowShown_.isValid() || rowShown_.elapsed() >= kRowShowMs) {
    if (!rowFlush_ || !rowFlush_->isActive()) {
      rowShown_.start();
      return;
    }
  }
  row->setUpdatesEnabled(false);
  if (std::find(quiet_.begin(), quiet_.end(), row) == quiet_.end()) quiet_.emplace_back(row);
  if (!rowFlush_) {
    rowFlush_ = new QTimer(this);
    rowFlush_->setSingleShot(true);
    connect(rowFlush_, &QTimer::timeout, this, [this] { ShowRows(); });
  }
  if (!rowFlush_->isActive())
    rowFlush_->start(static_cast<int>(std::max<qint64>(0, kRowShowMs - rowShown_.elapsed())));
}

void QtFrontEnd::ShowRows() {
  // Painted here and now: a queued paint would wait for the next round of events, and the
  // work's next step could quiet the row again before it.
  for (const QPointer<StatusPanels>& row : quiet_)
    if (row) {
      row->setUpdatesEnabled(true);
      if (row->isVisible()) row->repaint();
    }
  quiet_.clear();
  rowShown_.start();
}

void QtFrontEnd::KeepAlive() {
  if (lastEvents_.isValid() && lastEvents_.elapsed() < kEventIntervalMs) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  lastEvents_.start();
}

bool QtFrontEnd::PollEscape() {
  KeepAlive();
  const bool pressed = escapePressed_;
  escapePressed_ = false;
  return pressed;
}

void QtFrontEnd::ProcessEvents() { KeepAlive(); }

void QtFrontEnd::Hint(const std::string& text) {
  QuietRow(hintPanels_);
  if (hintPanels_) hintPanels_->SetText(5, QString::fromStdString(text));
}

void QtFrontEnd::BarsShow(const std::string& caption, unsigned count) {
  watchingBars_ = true;
  UpdateFilter();
  Bars().ShowBars(QString::fromStdString(caption), count);
}

void QtFrontEnd::BarsSet(int index, int position) { Bars().SetBarPos(index, position); }

bool QtFrontEnd::BarsAbort() { return bars_ && bars_->Abort(); }

void QtFrontEnd::BarsClose() {
  watchingBars_ = false;
  UpdateFilter();
  if (bars_) bars_->CloseBars();
}

bool QtFrontEnd::OpenDocument(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool QtFrontEnd::RunProgram(const std::string& program, const std::string& file) {
  // The file goes to the program as one argument, never through a shell: blanks, quotes
  // and semicolons in a file name stay part of the name.
  QStringList args;
  if (!file.empty()) args << QString::fromStdString(file);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

void QtFrontEnd::SetFiltering(bool on) {
  filtering_ = on;
  UpdateFilter();
}

void QtFrontEnd::UpdateFilter() {
  QCoreApplication* app = QCoreApplication::instance();
  const bool want = app != nullptr && (filtering_ || watchingBars_);
  if (want == filterInstalled_) return;
  filterInstalled_ = want;
  if (want)
    app->installEventFilter(this);
  else if (app)
    app->removeEventFilter(this);
}

bool QtFrontEnd::eventFilter(QObject* watched, QEvent* event) {
  // Only while long work runs on the UI thread: ESC is taken as the abort request and
  // clicks are dropped, while paints, timers and other keys go on as usual.
  if (watchingBars_ && bars_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Running jobs stop on ESC wherever the keyboard focus is.
    bars_->RequestAbort();
    return true;
  }
  if (filtering_) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      escapePressed_ = true;
      return true;
    }
    if (IsPointerInput(event->type())) return true;
  }
  return QObject::eventFilter(watched, event);
}

QtFrontEnd& qtfe_Instance() {
  static QtFrontEnd* instance = new QtFrontEnd();  // lives as long as the process
  return *instance;
}

void pbarStatus_Alloc(StatusPanels* panels, int panel, bool toTheEnd, bool smooth) {
  qtfe_Instance().AllocStatus(panels, panel, toTheEnd, smooth);
}

void DisplayHint_Init(StatusPanels* panels) { qtfe_Instance().AttachHint(panels); }

void DisplayHint_Term() { qtfe_Instance().AttachHint(nullptr); }
