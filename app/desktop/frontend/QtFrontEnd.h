#pragma once
// The desktop's side of the engine seam: status-bar progress with ESC polling, the hint
// panel, the per-job progress window, message boxes, and the desktop shell services.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

#include "app/desktop/frontend/MultiProgressBars.h"
#include "app/desktop/frontend/StatusPanels.h"
#include "core/FrontEnd.h"

class QtFrontEnd final : public QObject, public IFrontEnd {
  Q_OBJECT
 public:
  QtFrontEnd();
  ~QtFrontEnd() override;

  // Places the progress bar over panel `panel` of `panels` (replacing an earlier one); the
  // progress text goes to the next panel, or nowhere when the bar runs to the end.
  void AllocStatus(StatusPanels* panels, int panel, bool toTheEnd, bool smooth);
  // The hint panel (5) of `panels`; null detaches.
  void AttachHint(StatusPanels* panels);
  QProgressBar* StatusProgressBar() const { return bar_; }
  TfrmMultiProgressBars& Bars();
  // True while a status-bar progress runs (mouse input is dropped meanwhile).
  bool LongWork() const { return filtering_; }

  // A box as it was put up (kept for the scripted and unattended modes).
  struct SHOWN_BOX {
    QString text, caption;
    QMessageBox::Icon icon;
    Qt::TextFormat format;
    QMessageBox::StandardButtons buttons;
  };
  // Scripted answers, used in order instead of showing the box.
  void QueueAnswer(MsgResult answer) { answers_.push_back(answer); }
  // Unattended: boxes without a scripted answer take the caller's default instead of
  // waiting for a user (tests, screenshots).
  void SetUnattended(bool on) { unattended_ = on; }
  // Forgets the scripted answers and the shown boxes.
  void ResetScript() {
    answers_.clear();
    shownBoxes.clear();
  }
  std::vector<SHOWN_BOX> shownBoxes;

  MsgResult Ask(const std::string& text, const std::string& caption, MsgButtons buttons,
                MsgIcon icon, MsgResult defaultAnswer) override;
  void StatusShow(const std::string& text, int maximum) override;
  void StatusSet(int position) override;
  void StatusHide() override;
  bool PollEscape() override;
  void ProcessEvents() override;
  void Hint(const std::string& text) override;
  void BarsShow(const std::string& caption, unsigned count) override;
  void BarsSet(int index, int position) override;
  bool BarsAbort() override;
  void BarsClose() override;
  bool OpenDocument(const std::string& path) override;
  bool RunProgram(const std::string& program, const std::string& file) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetFiltering(bool on);
  // The filter is installed while long work runs or the per-job bars are shown.
  void UpdateFilter();
  // Puts the bar over its panel (the status bar may have been resized since).
  void PlaceBar();
  // Lets the window's events run, at most once per kEventIntervalMs.
  void KeepAlive();

  QPointer<StatusPanels> statusPanels_;
  QPointer<QProgressBar> bar_;
  int textPanel_ = -1;
  int barPanel_ = 4;
  bool barToTheEnd_ = false;
  QString statusText_;
  QPointer<StatusPanels> hintPanels_;
  // Owned by the main window when there is one (it goes with it).
  QPointer<TfrmMultiProgressBars> bars_;
  std::deque<MsgResult> answers_;
  bool unattended_ = false;
  bool filtering_ = false;
  bool watchingBars_ = false;
  bool filterInstalled_ = false;
  bool escapePressed_ = false;
  QElapsedTimer lastEvents_;
  // The status row's changes are shown a few times a second at most (see QuietRow).
  void QuietRow(StatusPanels* row);
  void ShowRows();
  QElapsedTimer rowShown_;
  QTimer* rowFlush_ = nullptr;
  std::vector<QPointer<StatusPanels>> quiet_;  // rows waiting for their paint
};

// The one Qt front end of the process (made on first use; install it with fe_Install).
QtFrontEnd& qtfe_Instance();

// The status-bar services as the main window calls them at creation and destruction.
void pbarStatus_Alloc(StatusPanels* panels, int panel, bool toTheEnd, bool smooth);
void DisplayHint_Init(StatusPanels* panels);
void DisplayHint_Term();
