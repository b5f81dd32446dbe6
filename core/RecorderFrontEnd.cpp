/*
 * A test front end that keeps every call in public vectors for assertions, and answers from a
 * queue and from poll counters that the test sets.
 */
#include "core/RecorderFrontEnd.h"

RecorderFrontEnd::RecorderFrontEnd() { fe_Install(this); }

RecorderFrontEnd::~RecorderFrontEnd() {
  // Uninstalls itself only while it is still the installed front end, so a recorder created later
  // stays in place.
  if (&fe_Get() == this) fe_Install(nullptr);
}

std::vector<std::string> RecorderFrontEnd::BoxTexts() const {
  std::vector<std::string> texts;
  for (const Box& b : boxes) texts.push_back(b.text);
  return texts;
}

MsgResult RecorderFrontEnd::Ask(const std::string& text, const std::string& caption,
                                MsgButtons buttons, MsgIcon icon, MsgResult defaultAnswer) {
  // Each box records the answer actually returned, whether queued or the default.
  MsgResult answer = defaultAnswer;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes.push_back({text, caption, buttons, icon, answer});
  return answer;
}

void RecorderFrontEnd::StatusShow(const std::string& text, int maximum) {
  statusTexts.push_back(text);
  statusMaxima.push_back(maximum);
  statusVisible = true;
}

void RecorderFrontEnd::StatusSet(int position) { statusPositions.push_back(position); }

void RecorderFrontEnd::StatusHide() {
  ++statusHideCount;
  statusVisible = false;
}

// The counter starts at 0 and the target at -1, so no call reports ESC until one is scheduled.
// After PressEscapeAtPoll(2) at count 3, only the fifth call returns true.
bool RecorderFrontEnd::PollEscape() { return ++pollCount_ == escapeAtPoll_; }

void RecorderFrontEnd::BarsShow(const std::string& caption, unsigned count) {
  barsCaptions.push_back(caption);
  barsCounts.push_back(count);
}

void RecorderFrontEnd::BarsSet(int index, int position) {
  barsPositions.emplace_back(index, position);
}

bool RecorderFrontEnd::BarsAbort() { return ++barsPollCount_ == escapeAtBarsPoll_; }

bool RecorderFrontEnd::OpenDocument(const std::string& path) {
  opened.push_back(path);
  return openSucceeds;
}

bool RecorderFrontEnd::RunProgram(const std::string& program, const std::string& file) {
  runs.emplace_back(program, file);
  return runSucceeds;
}
