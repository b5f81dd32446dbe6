/*
 * Every engine call for messages, progress, hints and shell services ends up at the installed
 * front end; until one is installed, or after nullptr is installed, a silent instance answers each
 * question with its default and reports failure for opening documents and running programs. Status
 * progress keeps the step count and a scale in g_status, so pbarStatus_Init must come before
 * pbarStatus_Position. The bar window's count is kept in g_barCount so that stray indices never
 * reach the front end.
 */
#include "core/FrontEnd.h"

#include <cmath>
#include <filesystem>

namespace {

// Used until a front end is installed: answers every question with its default.
class SilentFrontEnd final : public IFrontEnd {
 public:
  MsgResult Ask(const std::string&, const std::string&, MsgButtons, MsgIcon,
                MsgResult defaultAnswer) override {
    return defaultAnswer;
  }
  void StatusShow(const std::string&, int) override {}
  void StatusSet(int) override {}
  void StatusHide() override {}
  bool PollEscape() override { return false; }
  void ProcessEvents() override {}
  void Hint(const std::string&) override {}
  void BarsShow(const std::string&, unsigned) override {}
  void BarsSet(int, int) override {}
  bool BarsAbort() override { return false; }
  void BarsClose() override {}
  bool OpenDocument(const std::string&) override { return false; }
  bool RunProgram(const std::string&, const std::string&) override { return false; }
};

// Static instance, so the fallback needs no allocation and outlives every caller.
SilentFrontEnd g_silent;
IFrontEnd* g_frontEnd = &g_silent;

struct StatusProgress {
  int n = 0;
  double scale = 0.0;
} g_status;

unsigned g_barCount = 0;

}  // namespace

void fe_Install(IFrontEnd* frontEnd) { g_frontEnd = frontEnd ? frontEnd : &g_silent; }
IFrontEnd& fe_Get() { return *g_frontEnd; }

void pbarStatus_Init(const std::string& text, int n) {
  // A zero count would divide by zero; the call is ignored and the previous count and scale stay.
  if (n == 0) return;
  g_status.n = n;
  // Maps steps onto about 10000 units: n = 4 gives scale 2500, maximum 7500, and step 2 shows
  // 5000.
  g_status.scale = 10000.0 / n;
  g_frontEnd->StatusShow(text, static_cast<int>(g_status.scale * (n - 1)));
  g_frontEnd->StatusSet(0);
  g_frontEnd->ProcessEvents();
}

bool pbarStatus_Position(int i) {
  // Steps past n are clamped to n, so overshooting never drives the bar beyond n * scale.
  const int clamped = i < g_status.n ? i : g_status.n;
  g_frontEnd->StatusSet(static_cast<int>(clamped * g_status.scale));
  return g_frontEnd->PollEscape();
}

bool pbarStatus_Position(int i, int every) {
  // Off-step calls return false without polling, so ESC is only noticed on multiples of `every`;
  // zero never polls.
  if (every == 0 || i % every != 0) return false;
  return pbarStatus_Position(i);
}

void pbarStatus_Term() { g_frontEnd->StatusHide(); }

void DisplayHint(const std::string& text) {
  g_frontEnd->Hint(text);
  g_frontEnd->ProcessEvents();
}

void DisplayHintClear() {
  g_frontEnd->Hint(std::string());
  g_frontEnd->ProcessEvents();
}

void ShowBars(const std::string& caption, unsigned count) {
  g_barCount = count;
  g_frontEnd->BarsShow(caption, count);
  g_frontEnd->ProcessEvents();
}

void SetBarPos(int i, int position) {
  // Indices outside the count given to ShowBars are dropped; after CloseBars the count is zero, so
  // every later call is ignored.
  if (i < 0 || static_cast<unsigned>(i) >= g_barCount) return;
  g_frontEnd->BarsSet(i, position);
}

bool Abort() { return g_frontEnd->BarsAbort(); }

void CloseBars() {
  g_barCount = 0;
  g_frontEnd->BarsClose();
}

void eah_Message(const std::string& text) {
  g_frontEnd->Ask(text, "Error Message", MsgButtons::Ok, MsgIcon::Error, MsgResult::Ok);
}

MsgResult eah_Ask(const std::string& text, const std::string& caption, MsgButtons buttons,
                  MsgIcon icon, MsgResult defaultAnswer) {
  return g_frontEnd->Ask(text, caption, buttons, icon, defaultAnswer);
}

void eah_ViewHTML(const std::string& fileName, const std::string& folder) {
  std::string full = folder;
  // Adds a separator only when the folder is non-empty and lacks one; an empty folder leaves the
  // file name as given.
  if (!full.empty() && full.back() != '/') full += '/';
  full += fileName;
  std::error_code ec;
  // An empty folder skips this check. A filesystem error counts as a missing folder, since
  // is_directory then returns false.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    eah_Ask("Path to help file not found (" + folder + ")", "Error Message", MsgButtons::Ok,
            MsgIcon::Error, MsgResult::Ok);
    return;
  }
  if (!std::filesystem::exists(full, ec)) {
    eah_Ask("Help file not found (" + full + ")", "Error Message", MsgButtons::Ok, MsgIcon::Error,
            MsgResult::Ok);
    return;
  }
  if (!g_frontEnd->OpenDocument(full))
    eah_Ask("Can't load internet browser", "Error Message", MsgButtons::Ok, MsgIcon::Error,
            MsgResult::Ok);
}

void exe_RunEXE(const std::string& program, const std::string& file) {
  if (!g_frontEnd->RunProgram(program, file))
    eah_Ask("   Program not found:   " + program, "Run Error", MsgButtons::Ok, MsgIcon::Information,
            MsgResult::Ok);
}
