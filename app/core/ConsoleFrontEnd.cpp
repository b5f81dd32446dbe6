/*
 * Stands in for message boxes, progress bars and cancel checks on a console. Ask prints the
 * message to stderr and returns the default answer. The status and job bars draw one line that is
 * redrawn in place on a terminal, and otherwise print roughly one line per ten percent. SIGINT
 * sets a flag that PollEscape and BarsAbort read and clear. lineOpen_ marks an unfinished bar
 * line, and each printing method first closes it through EndLine so its output starts on a fresh
 * line.
 */
#include "app/core/ConsoleFrontEnd.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> g_interrupt{false};

// A first Ctrl+C only sets the flag; a second one before the flag is read restores the default
// action and raises SIGINT again.
extern "C" void OnInterrupt(int) {
  if (g_interrupt.load()) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  g_interrupt.store(true);
}

const char* ButtonsText(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok: return "OK";
    case MsgButtons::OkCancel: return "OK/Cancel";
    case MsgButtons::YesNo: return "Yes/No";
    case MsgButtons::YesNoCancel: return "Yes/No/Cancel";
  }
  return "";
}

const char* AnswerText(MsgResult r) {
  switch (r) {
    case MsgResult::Ok: return "OK";
    case MsgResult::Cancel: return "Cancel";
    case MsgResult::Yes: return "Yes";
    case MsgResult::No: return "No";
  }
  return "";
}

// Strips spaces only, not tabs or newlines; a string of spaces alone gives an empty string.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd() : tty_(isatty(STDERR_FILENO) != 0) {}

ConsoleFrontEnd::~ConsoleFrontEnd() { EndLine(); }

void ConsoleFrontEnd::InstallInterruptHandler() { std::signal(SIGINT, OnInterrupt); }

bool ConsoleFrontEnd::InterruptPending() { return g_interrupt.load(); }

void ConsoleFrontEnd::EndLine() {
  if (lineOpen_) {
    std::fputc('\n', stderr);
    lineOpen_ = false;
  }
}

MsgResult ConsoleFrontEnd::Ask(const std::string& text, const std::string& caption,
                               MsgButtons buttons, MsgIcon icon, MsgResult defaultAnswer) {
  EndLine();
  const char* kind = icon == MsgIcon::Error     ? "error"
                     : icon == MsgIcon::Warning ? "warning"
                                                : "note";
  // Plain messages print only the text; questions also show the choices and the answer taken,
  // since no one is asked.
  if (buttons == MsgButtons::Ok) {
    std::fprintf(stderr, "%s: %s: %s\n", kind, caption.c_str(), Trim(text).c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s [%s] -> %s\n", kind, caption.c_str(), Trim(text).c_str(),
                 ButtonsText(buttons), AnswerText(defaultAnswer));
  }
  return defaultAnswer;
}

void ConsoleFrontEnd::DrawBar(const std::string& label, int percent) {
  if (quiet_) return;
  if (tty_) {
    const int width = 30;
    // e.g. 50% fills 15 of the 30 cells: %.*s prints that many of the 30 hashes and %*s pads the
    // rest with spaces.
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r%-40.40s [%.*s%*s] %3d%%", label.c_str(), filled,
                 "##############################", width - filled, "", percent);
    lineOpen_ = true;
  } else if (percent / 10 != lastPercent_ / 10 || percent == 100) {
    std::fprintf(stderr, "%s %d%%\n", label.c_str(), percent);
  }
  std::fflush(stderr);
}

void ConsoleFrontEnd::StatusShow(const std::string& text, int maximum) {
  EndLine();
  statusText_ = text;
  statusMax_ = maximum;
  lastPercent_ = -1;
}

void ConsoleFrontEnd::StatusSet(int position) {
  // A zero or negative maximum shows 100% at once; e.g. position 37 of 200 gives 18.
  int percent = statusMax_ > 0 ? static_cast<int>(100.0 * position / statusMax_) : 100;
  if (percent > 100) percent = 100;
  if (percent < 0) percent = 0;
  if (percent == lastPercent_) return;
  DrawBar(statusText_, percent);
  lastPercent_ = percent;
}

void ConsoleFrontEnd::StatusHide() {
  EndLine();
  statusText_.clear();
  lastPercent_ = -1;
}

// Reading clears the flag, so one Ctrl+C answers one poll.
bool ConsoleFrontEnd::PollEscape() { return g_interrupt.exchange(false); }

void ConsoleFrontEnd::Hint(const std::string& text) {
  if (quiet_ || text.empty()) return;
  EndLine();
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ConsoleFrontEnd::BarsShow(const std::string& caption, unsigned count) {
  EndLine();
  barsCaption_ = caption;
  bars_.assign(count, 0);
  lastBarsPercent_ = -1;
}

void ConsoleFrontEnd::BarsSet(int index, int position) {
  // An index outside the bars is ignored.
  if (index < 0 || static_cast<size_t>(index) >= bars_.size()) return;
  bars_[index] = position;
  long sum = 0;
  for (int p : bars_) sum += p;
  // The job positions are averaged and used directly as the percent, with no clamping.
  const int percent = static_cast<int>(sum / static_cast<long>(bars_.size()));
  if (percent == lastBarsPercent_) return;
  // DrawBar's throttling without a terminal reads lastPercent_, so it holds the job bars' last
  // value during the call and is restored afterwards, keeping the status bar's state apart.
  const int saved = lastPercent_;
  lastPercent_ = lastBarsPercent_;
  DrawBar(barsCaption_ + " (" + std::to_string(bars_.size()) + " jobs)", percent);
  lastPercent_ = saved;
  lastBarsPercent_ = percent;
}

bool ConsoleFrontEnd::BarsAbort() { return g_interrupt.exchange(false); }

void ConsoleFrontEnd::BarsClose() {
  EndLine();
  bars_.clear();
}

bool ConsoleFrontEnd::OpenDocument(const std::string& path) {
  EndLine();
  std::fprintf(stderr, "open: %s\n", path.c_str());
  return false;
}

bool ConsoleFrontEnd::RunProgram(const std::string& program, const std::string& file) {
  EndLine();
  std::fprintf(stderr, "run: %s %s\n", program.c_str(), file.c_str());
  return false;
}
