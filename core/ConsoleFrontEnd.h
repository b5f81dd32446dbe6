#pragma once
// Headless front end: messages and progress on stderr, Ctrl+C plays the part of ESC.
#include <atomic>
#include <string>
#include <vector>

#include "core/FrontEnd.h"

class ConsoleFrontEnd final : public IFrontEnd {
 public:
  ConsoleFrontEnd();
  ~ConsoleFrontEnd() override;

  // Makes Ctrl+C and SIGTERM set the cancel flag, which stays set: every later poll for ESC
  // says yes and every abort question is answered Yes, so the command ends at its next poll
  // and no file is put in place after it. A second Ctrl+C or SIGTERM, a SIGPIPE or SIGHUP
  // ends the process at once, after removing the live temporary files.
  void InstallInterruptHandler();
  static bool InterruptPending();

  MsgResult Ask(const std::string& text, const std::string& caption, MsgButtons buttons,
                MsgIcon icon, MsgResult defaultAnswer) override;
  void StatusShow(const std::string& text, int maximum) override;
  void StatusSet(int position) override;
  void StatusHide() override;
  bool PollEscape() override;
  void ProcessEvents() override {}
  void Hint(const std::string& text) override;
  void BarsShow(const std::string& caption, unsigned count) override;
  void BarsSet(int index, int position) override;
  bool BarsAbort() override;
  void BarsClose() override;
  bool OpenDocument(const std::string& path) override;
  bool RunProgram(const std::string& program, const std::string& file) override;

  // Quiet mode drops progress and hints (errors are still printed).
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 private:
  void DrawBar(const std::string& label, int percent);
  void EndLine();

  bool tty_;
  bool quiet_ = false;
  bool lineOpen_ = false;
  std::string statusText_;
  int statusMax_ = 0;
  int lastPercent_ = -1;
  std::string barsCaption_;
  std::vector<int> bars_;
  int lastBarsPercent_ = -1;
  double shownAt_ = 0.0;    // when the current status or bars appeared (seconds)
  double printedAt_ = 0.0;  // when its last line was printed
};
