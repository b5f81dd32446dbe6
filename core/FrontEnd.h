#pragma once
// The one seam between the engine and whoever shows things to the user.
// The desktop installs a Qt implementation, the command line a console one and the
// tests a recorder; engine code only calls the free functions declared below.
#include <string>

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgResult { Ok, Cancel, Yes, No };

class IFrontEnd {
 public:
  virtual ~IFrontEnd() = default;

  // A modal box. `defaultAnswer` is what a front end without a user (console, tests
  // without a scripted answer) takes.
  virtual MsgResult Ask(const std::string& text, const std::string& caption, MsgButtons buttons,
                        MsgIcon icon, MsgResult defaultAnswer) = 0;

  // Status-bar progress: the engine computes the bar scale, the front end only shows it.
  virtual void StatusShow(const std::string& text, int maximum) = 0;
  virtual void StatusSet(int position) = 0;
  virtual void StatusHide() = 0;
  // Takes at most one pending event; true when it was a press of ESC (or Ctrl+C headless).
  virtual bool PollEscape() = 0;
  // Processes every pending event (window stays alive during long work).
  virtual void ProcessEvents() = 0;

  // Hint line; an empty text clears it.
  virtual void Hint(const std::string& text) = 0;

  // Per-job progress window.
  virtual void BarsShow(const std::string& caption, unsigned count) = 0;
  virtual void BarsSet(int index, int position) = 0;
  // True exactly once after ESC was pressed while the bars were shown.
  virtual bool BarsAbort() = 0;
  virtual void BarsClose() = 0;

  // Desktop shell services; false when the file or program could not be opened.
  virtual bool OpenDocument(const std::string& path) = 0;
  virtual bool RunProgram(const std::string& program, const std::string& file) = 0;
};

// Installs the front end used from now on (not owned). nullptr restores the silent default.
void fe_Install(IFrontEnd* frontEnd);
IFrontEnd& fe_Get();

// Status-bar progress with ESC polling.
void pbarStatus_Init(const std::string& text, int n);
bool pbarStatus_Position(int i);
bool pbarStatus_Position(int i, int every);
void pbarStatus_Term();

// Hint line.
void DisplayHint(const std::string& text);
void DisplayHintClear();

// Per-job progress window (TfrmMultiProgressBars).
void ShowBars(const std::string& caption, unsigned count);
void SetBarPos(int i, int position);
bool Abort();
void CloseBars();

// "Error Message" box with the error icon.
void eah_Message(const std::string& text);
// General question / information boxes used by the engine.
MsgResult eah_Ask(const std::string& text, const std::string& caption, MsgButtons buttons,
                  MsgIcon icon, MsgResult defaultAnswer);

// Opens folder + file with the desktop's default application; reports failures itself.
void eah_ViewHTML(const std::string& fileName, const std::string& folder);
// Starts a program with the file as its only argument; reports failures itself.
void exe_RunEXE(const std::string& program, const std::string& file);
