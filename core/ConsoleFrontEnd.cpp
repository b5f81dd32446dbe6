#include "core/ConsoleFrontEnd.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/FileIO.h"

namespace {

// Set by the first Ctrl+C or SIGTERM and never cleared: every phase of the command that
// polls sees it, so a cancelled command stops at the next poll, whichever phase it is in.
std::atomic<bool> g_interrupt{false};

// Ends the process the way the signal would, without leaving a temporary file behind.
void EndBySignal(int sig) {
  div_RemoveTemporaries();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

extern "C" void OnSignal(int sig) {
  const int saved = errno;
  // A closed pipe or hang-up leaves nobody to tell; a second Ctrl+C means "now".
  if (sig == SIGPIPE || sig == SIGHUP || g_interrupt.load()) EndBySignal(sig);
  g_interrupt.store(true);
  errno = saved;
}

bool Cancelled() { return g_interrupt.load(); }

// The engine's texts speak of the desktop's ESC key; here it is Ctrl+C.
std::string ForConsole(std::string text) {
  for (size_t at = text.find("ESC"); at != std::string::npos; at = text.find("ESC", at + 6))
    text.replace(at, 3, "Ctrl+C");
  return text;
}

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Without a terminal, a phase gets a progress line only once it has run this long, and then
// at most one line per kEvery seconds: a log holds a handful of lines per command.
constexpr double kQuietStart = 2.0;
constexpr double kEvery = 10.0;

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

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd() : tty_(isatty(STDERR_FILENO) != 0) {}

ConsoleFrontEnd::~ConsoleFrontEnd() { EndLine(); }

void ConsoleFrontEnd::InstallInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A file-size limit then fails the write (EFBIG) instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  div_SetCancelCheck(Cancelled);
}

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
  // After Ctrl+C the question whether to abort has been answered by the user already.
  MsgResult answer = defaultAnswer;
  if (g_interrupt.load() && buttons == MsgButtons::YesNo && text.find("abort") != std::string::npos)
    answer = MsgResult::Yes;
  if (buttons == MsgButtons::Ok) {
    std::fprintf(stderr, "%s: %s: %s\n", kind, ForConsole(caption).c_str(),
                 ForConsole(Trim(text)).c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s [%s] -> %s\n", kind, ForConsole(caption).c_str(),
                 ForConsole(Trim(text)).c_str(), ButtonsText(buttons), AnswerText(answer));
  }
  return answer;
}

void ConsoleFrontEnd::DrawBar(const std::string& label, int percent) {
  if (quiet_) return;
  if (tty_) {
    const int width = 30;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r%-40.40s [%.*s%*s] %3d%%", ForConsole(label).c_str(), filled,
                 "##############################", width - filled, "", percent);
    lineOpen_ = true;
  } else {
    const double now = Now();
    if (now - shownAt_ < kQuietStart || now - printedAt_ < kEvery) return;
    std::fprintf(stderr, "%s %d%%\n", ForConsole(label).c_str(), percent);
    printedAt_ = now;
  }
  std::fflush(stderr);
}

void ConsoleFrontEnd::StatusShow(const std::string& text, int maximum) {
  EndLine();
  statusText_ = text;
  statusMax_ = maximum;
  lastPercent_ = -1;
  shownAt_ = Now();
  printedAt_ = 0.0;
}

void ConsoleFrontEnd::StatusSet(int position) {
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

bool ConsoleFrontEnd::PollEscape() { return g_interrupt.load(); }

void ConsoleFrontEnd::Hint(const std::string& text) {
  if (quiet_ || text.empty()) return;
  EndLine();
  std::fprintf(stderr, "%s\n", ForConsole(text).c_str());
}

void ConsoleFrontEnd::BarsShow(const std::string& caption, unsigned count) {
  EndLine();
  barsCaption_ = caption;
  bars_.assign(count, 0);
  lastBarsPercent_ = -1;
  shownAt_ = Now();
  printedAt_ = 0.0;
  // Long work on jobs: its caption is worth a line even in a log.
  if (!quiet_ && !tty_) std::fprintf(stderr, "%s (%u jobs)\n", ForConsole(caption).c_str(), count);
}

void ConsoleFrontEnd::BarsSet(int index, int position) {
  if (index < 0 || static_cast<size_t>(index) >= bars_.size()) return;
  bars_[index] = position;
  long sum = 0;
  for (int p : bars_) sum += p;
  const int percent = static_cast<int>(sum / static_cast<long>(bars_.size()));
  if (percent == lastBarsPercent_) return;
  const int saved = lastPercent_;
  lastPercent_ = lastBarsPercent_;
  DrawBar(barsCaption_ + " (" + std::to_string(bars_.size()) + " jobs)", percent);
  lastPercent_ = saved;
  lastBarsPercent_ = percent;
}

bool ConsoleFrontEnd::BarsAbort() { return g_interrupt.load(); }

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
