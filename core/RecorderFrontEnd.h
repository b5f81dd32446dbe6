#pragma once
// Front end for tests: records every message, progress call and hint, and plays back
// scripted answers and ESC presses so tests can assert the exact texts.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/FrontEnd.h"

class RecorderFrontEnd final : public IFrontEnd {
 public:
  struct Box {
    std::string text;
    std::string caption;
    MsgButtons buttons;
    MsgIcon icon;
    MsgResult answer;
  };

  // Installs itself on construction and restores the silent default on destruction.
  RecorderFrontEnd();
  ~RecorderFrontEnd() override;

  // Next answers of Ask, in order; when none is queued the caller's default is used.
  void QueueAnswer(MsgResult answer) { answers_.push_back(answer); }
  // The ESC key "is pressed" at the n-th PollEscape call from now (1 = the next one).
  void PressEscapeAtPoll(int n) { escapeAtPoll_ = pollCount_ + n; }
  // The bars' abort reports true at the n-th BarsAbort call from now.
  void PressEscapeAtBarsPoll(int n) { escapeAtBarsPoll_ = barsPollCount_ + n; }

  std::vector<Box> boxes;
  std::vector<std::string> statusTexts;   // each StatusShow text
  std::vector<int> statusMaxima;          // each StatusShow maximum
  std::vector<int> statusPositions;       // each StatusSet position
  std::vector<std::string> hints;         // each Hint (empty = cleared)
  std::vector<std::string> barsCaptions;  // each BarsShow caption
  std::vector<unsigned> barsCounts;       // each BarsShow count
  std::vector<std::pair<int, int>> barsPositions;
  int barsCloseCount = 0;
  int statusHideCount = 0;
  bool statusVisible = false;
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, std::string>> runs;
  bool openSucceeds = true;
  bool runSucceeds = true;

  // Texts of the boxes, in order (convenient for EXPECT_EQ against a list).
  std::vector<std::string> BoxTexts() const;

  MsgResult Ask(const std::string& text, const std::string& caption, MsgButtons buttons,
                MsgIcon icon, MsgResult defaultAnswer) override;
  void StatusShow(const std::string& text, int maximum) override;
  void StatusSet(int position) override;
  void StatusHide() override;
  bool PollEscape() override;
  void ProcessEvents() override {}
  void Hint(const std::string& text) override { hints.push_back(text); }
  void BarsShow(const std::string& caption, unsigned count) override;
  void BarsSet(int index, int position) override;
  bool BarsAbort() override;
  void BarsClose() override { ++barsCloseCount; }
  bool OpenDocument(const std::string& path) override;
  bool RunProgram(const std::string& program, const std::string& file) override;

 private:
  std::deque<MsgResult> answers_;
  long pollCount_ = 0;
  long escapeAtPoll_ = -1;
  long barsPollCount_ = 0;
  long escapeAtBarsPoll_ = -1;
};
