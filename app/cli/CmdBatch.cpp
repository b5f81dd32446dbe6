// vornbase-cli batch: an order list in, for each order a folder with its project, G-code, STL
// and setup sheet out.
//
// The engine holds one set of milling parameters, one machine record and one compensation at
// a time per process, so orders run in parallel as separate processes: the desktop program's
// headless sheet maker, which mills each order once for both its G-code (the same steps as
// `mill`) and the sheet's picture, and writes its STL (as `stl`) and its sheet. Each maker takes
// one order at a time from its stdin and answers on its stdout; this process hands out the orders,
// puts each finished folder in place and writes the summary.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/cli/BatchFolders.h"
#include "app/cli/BatchOrders.h"
#include "app/cli/Cli.h"
#include "app/cli/CliLength.h"
#include "app/cli/CliModel.h"
#include "app/cli/CliOptions.h"
#include "app/cli/CliSpawn.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "core/CsvTable.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/RecordFields.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "core/UpdateVersions.h"
#include "model/BaseFields.h"
#include "post/Mac.h"
#include "post/MacFields.h"
#include "post/TimeEstimate.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "Usage: vornbase-cli batch ORDERS.csv -o OUTDIR [--jobs N] [--template BASE.PRE]\n"
    "                          [--tool FILE.CNC] [--machine FILE.MAC] [--metric|--inch]\n"
    "                          [--force] [--no-check]\n"
    "\n"
    "Makes every order of an order list: for each, the folder OUTDIR/NAME with the project\n"
    "NAME.PRE, its G-code (NAME.NC, or 'NAME [1].NC', ... for a part milled in layers), the\n"
    "model NAME.STL and the setup sheet NAME.pdf, put in place together or not at all; and\n"
    "OUTDIR/summary.csv listing every order with its status, estimated machining time, layer\n"
    "count, files and, for a failed order, the reason.\n"
    "\n"
    "ORDERS.csv: a header row naming the project fields as 'set' takes them, 'name' first\n"
    "(for example name,radius,type,channel[0].enabled,channel[0].angle), then one order a\n"
    "row. Comma or semicolon separated (with semicolons a decimal comma is read as a point),\n"
    "UTF-8 with or without BOM, fields may be quoted with \". An empty cell keeps the\n"
    "template's value. A bad row (unknown field, value out of range, a duplicate name or\n"
    "one that is empty, holds a path separator, '..' or a control character) fails that\n"
    "order with a message naming the row and column; the other orders go on.\n"
    "\n"
    "  -o, --output OUTDIR  the folder of the order folders (made when missing)\n"
    "  --jobs N             orders made at once, from 1 to 64 (default: the processor count)\n"
    "  --template BASE.PRE  the project the orders start from (default: a new project)\n"
    "  --tool FILE.CNC      milling parameters (default: the default tool file)\n"
    "  --machine FILE.MAC   machine header and tail (default: the machine file)\n"
    "  --metric, --inch     units of the lengths in ORDERS.csv, of the G-code and the sheets\n"
    "                       (default: the Metric setting)\n"
    "  --force              make every order again, also those already up to date, and\n"
    "                       replace order folders holding files a batch did not make\n"
    "  --no-check           sheets without the program check of the G-code (it takes about\n"
    "                       as long as the milling)\n"
    "  --progress           also write 'progress DONE TOTAL' lines on stdout as orders end\n"
    "                       (for a program that shows the progress itself)\n"
    "\n"
    "An order whose folder was made by an earlier run from the same row, template, tool,\n"
    "machine, units, machine speed settings and program version is left as it is. The\n"
    "G-code, STL and sheets are made by the desktop program 'vornbase' installed beside\n"
    "vornbase-cli (it needs no display). One progress line goes to stderr; stdout gets the\n"
    "summary's path. Exit code 1 when any order failed. Ctrl+C or SIGTERM stops the run: the\n"
    "orders finished stay, the others are left as they were.\n";

// Pending and Running both show as 'not made' in the summary; Running lasts only while a maker
// holds the order.
enum class STATUS { Pending, Running, Done, UpToDate, Failed, Cancelled };

const char* StatusText(STATUS s) {
  switch (s) {
    case STATUS::Done: return "done";
    case STATUS::UpToDate: return "up to date";
    case STATUS::Failed: return "failed";
    case STATUS::Cancelled: return "cancelled";
    default: return "not made";
  }
}

// jobs stays 0 until Run sets it from --jobs or the processor count; metric is settled before any
// order is read.
struct OPTIONS {
  std::string orders, outDir, templ, tool, machine;
  int jobs = 0;
  bool metric = true;
  bool force = false;
  bool progressLines = false;
  bool noCheck = false;
};

// order points into the orders vector built in Run, which is not resized afterwards; stamp is the
// OrderStamp hash handed to the finished folder and compared by a later run.
struct ORDER_RUN {
  BATCH_ORDER* order = nullptr;
  STATUS status = STATUS::Pending;
  uint64_t stamp = 0;
  BATCH_RESULT result;
  std::string reason;
  std::string Folder(const OPTIONS& o) const { return o.outDir + "/" + order->name; }
  // The staging folder is a hidden sibling of the order folder in OUTDIR, e.g. OUTDIR/.A12.partial
  // for order A12; the maker writes there, and only a successful answer puts it in place.
  std::string Staging(const OPTIONS& o) const { return o.outDir + "/." + order->name + ".partial"; }
};

// Tool, machine and template bytes, units, machine speeds and program version: whatever
// changes any output of the order.
uint64_t OrderStamp(const BATCH_ORDER& order, const OPTIONS& o, const std::string& settings) {
  BASE image;
  // The pointers are cleared in a byte copy before hashing, so the stamp depends on the order's
  // values and not on addresses that differ from run to run.
  std::memcpy(static_cast<void*>(&image), static_cast<const void*>(&order.base), sizeof(BASE));
  image.surface = image.cylinder = nullptr;
  for (CHANNEL& c : image.channel) c.mesh = nullptr;
  BatchHash h;
  h.Add(upg_VersionText(upg_RunningVersion())).Add(settings).Add(order.name);
  h.Add(&image, sizeof image);
  // The named or default tool and machine files are hashed too, so a change to either makes every
  // order again.
  h.AddFile(o.tool.empty() ? Cnc::DefaultFileName() : o.tool);
  h.AddFile(o.machine.empty() ? mac_FileName() : o.machine);
  return h.Value();
}

// Empty stays empty, and a path fs::absolute cannot resolve is kept as given; otherwise 'out/../x'
// run from /home/u gives /home/u/x. These paths go into the makers' job lines.
std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// The sheet maker's arguments for one order, one line, separated by tabs.
std::string JobLine(const ORDER_RUN& run, const OPTIONS& o) {
  // For OUTDIR /out and order A1 the line starts '/out/.A1.partial/A1.PRE', tab, '-o', tab,
  // '/out/.A1.partial/A1.pdf' and ends with the units word and a newline. A tab or line break
  // inside a path would split it, hence WhyUnpassable.
  const std::string stage = run.Staging(o) + "/" + run.order->name;
  std::vector<std::string> words = {
      stage + ".PRE", "-o",          stage + ".pdf", "--write-gcode",
      stage + ".NC",  "--write-stl", stage + ".STL", o.metric ? "--metric" : "--imperial"};
  if (!o.tool.empty()) words.insert(words.end(), {"--tool", o.tool});
  if (!o.machine.empty()) words.insert(words.end(), {"--machine", o.machine});
  if (o.noCheck) words.push_back("--no-check");
  std::string line;
  for (size_t i = 0; i < words.size(); ++i) line += (i ? "\t" : "") + words[i];
  return line + "\n";
}

// One sheet-maker process and the order it is working on.
struct MAKER {
  CLI_CHILD child;
  ORDER_RUN* current = nullptr;
  std::string pending;  // answer text read so far
  // alive is false when the spawn or the ready line failed, and after End, which resets the whole
  // MAKER.
  bool alive = false;
};

class BatchRun {
 public:
  BatchRun(const OPTIONS& o, std::vector<ORDER_RUN>& runs, std::string program)
      : o_(o), runs_(runs), program_(std::move(program)) {}

  // Makes the pending orders; false when cancelled.
  bool Run() {
    // Only Pending orders are queued: failed rows, up-to-date folders and orders whose staging
    // could not be made were settled in the caller.
    for (ORDER_RUN& r : runs_)
      if (r.status == STATUS::Pending) queue_.push_back(&r);
    total_ = queue_.size();
    if (total_ == 0) return true;
    // There are never more makers than orders: --jobs 8 with 3 pending orders starts 3. Start
    // waits for each maker's ready line, so they come up one at a time.
    const size_t makers = std::min<size_t>(static_cast<size_t>(o_.jobs), total_);
    fe_Get().StatusShow("Making " + std::to_string(total_) + " orders", static_cast<int>(total_));
    for (size_t i = 0; i < makers; ++i) {
      makers_.emplace_back();
      Start(makers_.back());
    }
    while (!Finished()) {
      if (cli_CancelRequested()) {
        Stop();
        fe_Get().StatusHide();
        return false;
      }
      // Idle live makers take the next order. Wait then blocks for at most 100 ms, so a cancel is
      // noticed within about that time.
      for (MAKER& m : makers_)
        if (m.alive && !m.current) Hand(m);
      Wait();
    }
    // Orders left when no maker could be started or kept running.
    while (!queue_.empty()) {
      // startError_ holds the last start failure, if any; otherwise the makers died while working
      // and the restart budget ran out.
      Fail(*queue_.front(),
           startError_.empty() ? "the sheet maker could not be kept running" : startError_);
      queue_.pop_front();
    }
    // End closes each maker's stdin, so no more orders reach it, then waits for it to exit.
    for (MAKER& m : makers_) End(m);
    fe_Get().StatusHide();
    return true;
  }

 private:
  // With orders waiting, the run ends only when no maker is alive; with the queue empty, it ends
  // when no maker still holds an order.
  bool Finished() const {
    if (!queue_.empty()) {
      // Orders wait while at least one maker can take them.
      return std::none_of(makers_.begin(), makers_.end(), [](const MAKER& m) { return m.alive; });
    }
    return std::none_of(makers_.begin(), makers_.end(),
                        [](const MAKER& m) { return m.current != nullptr; });
  }

  void Start(MAKER& m) {
    std::string error;
    const std::vector<std::string> args = {program_, "--sheet", "--stdin", "--appdir",
                                           div_GetAppFolder()};
    // Both pipes are asked for and the maker's stderr is discarded; a maker that cannot start
    // leaves its message in startError_, the last one winning.
    m.alive = cli_Spawn(program_, args, true, true, "/dev/null", m.child, error);
    if (m.alive) m.alive = AwaitReady(m, error);
    if (!m.alive) startError_ = error;
  }

  // The makers start one after the other: each connects to the display while starting, and
  // a busy X server may refuse clients that connect at the same moment.
  bool AwaitReady(MAKER& m, std::string& error) {
    for (int waited = 0; waited < 600; ++waited) {  // a minute, in tenths of a second
      // Lines before 'ready' are dropped. A timed-out poll, a read cut short by a signal and a
      // dropped line each use one of the 600 turns.
      const size_t nl = m.pending.find('\n');
      if (nl != std::string::npos) {
        const bool ready = m.pending.compare(0, nl, "ready") == 0;
        m.pending.erase(0, nl + 1);
        if (ready) return true;
        continue;
      }
      if (cli_CancelRequested()) break;
      pollfd fd = {m.child.fromChild, POLLIN, 0};
      if (::poll(&fd, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(m.child.fromChild, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // End of file or a read error means the maker ended before saying it was ready.
      if (n <= 0) break;
      m.pending.append(buf, static_cast<size_t>(n));
    }
    error = "the sheet maker '" + program_ +
            "' did not start (run 'vornbase --sheet FILE.PRE -o "
            "SHEET.pdf' to see why)";
    // End closes the pipes and reaps the child, so a maker that did not start is not left
    // unreaped.
    End(m);
    return false;
  }

  void Hand(MAKER& m) {
    if (queue_.empty()) return;
    // Orders go out first come, first served; when a maker no longer takes its stdin, this order
    // fails and the maker is replaced through Lost.
    ORDER_RUN* r = queue_.front();
    queue_.pop_front();
    const std::string line = JobLine(*r, o_);
    if (!WriteAll(m.child.toChild, line)) {
      Fail(*r, "the sheet maker stopped taking orders");
      Lost(m);
      return;
    }
    r->status = STATUS::Running;
    m.current = r;
  }

  // A maker that died gives EPIPE here, not a SIGPIPE that would end this process: the
  // signal is held while writing and a pending one taken back.
  static bool WriteAll(int fd, const std::string& text) {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes also counts as failure, so the loop cannot go on without progress.
      if (n <= 0)
        ok = false;
      else
        done += static_cast<size_t>(n);
    }
    if (!ok) {
      const timespec now = {0, 0};
      // A zero timeout takes back a SIGPIPE raised by the failed write, so restoring the mask does
      // not deliver it.
      sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
  }

  void Wait() {
    std::vector<pollfd> fds;
    std::vector<MAKER*> who;
    for (MAKER& m : makers_) {
      // Only makers holding an order are polled; text from an idle maker stays in its pipe until
      // it is handed an order.
      if (!m.alive || !m.current) continue;
      fds.push_back({m.child.fromChild, POLLIN, 0});
      who.push_back(&m);
    }
    if (fds.empty()) return;
    if (::poll(fds.data(), fds.size(), 100) <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
      // POLLHUP and POLLERR are read too, so a maker that died gives end of file here and its
      // order fails.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      MAKER& m = *who[i];
      char buf[4096];
      const ssize_t n = ::read(m.child.fromChild, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Fail(*m.current, "the sheet maker ended abnormally while making this order");
        m.current = nullptr;
        Lost(m);
        continue;
      }
      m.pending.append(buf, static_cast<size_t>(n));
      size_t nl;
      // One answer line settles one order; once current is cleared, any further text stays in
      // pending.
      while (m.current && (nl = m.pending.find('\n')) != std::string::npos) {
        const std::string answer = m.pending.substr(0, nl);
        m.pending.erase(0, nl + 1);
        Answered(*m.current, answer);
        m.current = nullptr;
      }
    }
  }

  void Answered(ORDER_RUN& r, const std::string& answer) {
    // An answer is a code, optionally followed by a tab and a message: '0' makes the order, while
    // '1', tab, 'no channel contour' fails it with that message.
    const size_t tab = answer.find('\t');
    const std::string code = answer.substr(0, tab);
    const std::string message = tab == std::string::npos ? std::string() : answer.substr(tab + 1);
    std::string error;
    if (code != "0") {
      Fail(r, message.empty() ? "the sheet maker gave no reason" : message);
    } else if (!batch_FinishStaging(r.Staging(o_), r.stamp, r.result, error) ||
               !batch_PutInPlace(r.Staging(o_), r.Folder(o_), o_.force, error)) {
      Fail(r, error);
    } else {
      r.status = STATUS::Done;
      Count();
    }
  }

  void Fail(ORDER_RUN& r, const std::string& why) {
    // An order that fails while a cancel is pending counts as cancelled, not failed, and is left
    // out of the failed count at the end of Run.
    r.status = cli_CancelRequested() ? STATUS::Cancelled : STATUS::Failed;
    r.reason = why;
    batch_RemoveFolder(r.Staging(o_));
    Count();
  }

  void Count() {
    // finished_ counts every settled order, made or not, against total_; std::endl flushes each
    // progress line at once for a program reading stdout.
    fe_Get().StatusSet(static_cast<int>(++finished_));
    if (o_.progressLines) std::cout << "progress " << finished_ << " " << total_ << std::endl;
  }

  // A maker that died: the next one takes its place while orders wait.
  void Lost(MAKER& m) {
    End(m);
    // The restart budget is shared by all makers: with 4 makers there are 12 restarts in all.
    // After that a maker that dies stays down, and orders still waiting end in Run's leftover
    // loop.
    if (restarts_++ < 3 * makers_.size()) Start(m);
  }

  void End(MAKER& m) {
    // Closing toChild first lets a maker reading its stdin see end of file and exit, so the
    // cli_Wait below can return.
    if (m.child.toChild >= 0) ::close(m.child.toChild);
    if (m.child.fromChild >= 0) ::close(m.child.fromChild);
    if (m.child.pid > 0) cli_Wait(m.child.pid);
    // Resetting clears current, pending and alive together, so a later Start begins from a clean
    // record.
    m = MAKER{};
  }

  void Stop() {
    // Every maker gets SIGTERM before any is waited for, so they stop in parallel.
    for (MAKER& m : makers_)
      if (m.child.pid > 0) ::kill(m.child.pid, SIGTERM);
    // A maker has ended before its order's folder goes: one still writing into it would leave
    // a staging folder behind.
    for (MAKER& m : makers_) {
      ORDER_RUN* current = m.current;
      End(m);
      if (current) {
        current->status = STATUS::Cancelled;
        batch_RemoveFolder(current->Staging(o_));
      }
    }
    // Queued orders had their staging folder and .PRE made in the caller; removing that folder
    // leaves the order folder as it was.
    for (ORDER_RUN* r : queue_) {
      r->status = STATUS::Cancelled;
      batch_RemoveFolder(r->Staging(o_));
    }
    queue_.clear();
  }

 private:
  const OPTIONS& o_;
  std::vector<ORDER_RUN>& runs_;
  std::string program_;
  std::deque<ORDER_RUN*> queue_;
  std::deque<MAKER> makers_;
  size_t total_ = 0, finished_ = 0, restarts_ = 0;
  std::string startError_;
};

std::string SummaryText(const std::vector<ORDER_RUN>& runs) {
  std::string text =
      csv_Record({"name", "row", "status", "estimated time", "layers", "files", "reason"});
  for (const ORDER_RUN& r : runs) {
    // Time and layer count are filled in only for a made or up-to-date order; the files are joined
    // with '; ' in one cell.
    const bool made = r.status == STATUS::Done || r.status == STATUS::UpToDate;
    std::string files;
    for (const std::string& f : r.result.files) files += (files.empty() ? "" : "; ") + f;
    text += csv_Record({r.order->name, std::to_string(r.order->row), StatusText(r.status),
                        made ? te_FormatDuration(r.result.seconds) : "",
                        made ? std::to_string(r.result.layers) : "", files, r.reason});
  }
  return text;
}

// A value given on the command line, or an empty string when it cannot be passed on to the
// sheet maker's tab-separated job lines.
std::string WhyUnpassable(const std::string& path) {
  return path.find_first_of("\t\r\n") == std::string::npos
             ? std::string()
             : "the file name '" + path + "' holds a tab or line break";
}

// The project the orders start from; a new one takes its block and scallop sizes from `tool`.
int LoadTemplate(const OPTIONS& o, const Cnc& tool, BASE& templ) {
  const std::string cmd = "batch";
  // With no template, the tool's PARM part is copied into the global cnc before b_NewBase, since a
  // new project takes its block and scallop sizes from the tool.
  if (o.templ.empty()) {
    static_cast<PARM&>(cnc) = tool;
    b_NewBase(templ);
    return kExitOk;
  }
  // A nonzero result from b_OpenBase means failure; a template that opens is still checked against
  // the field ranges.
  if (b_OpenBase(templ, o.templ))
    return cli_UsageError(cmd, "cannot open template '" + o.templ + "' (not a prebench project)");
  const std::string why = field_CheckRanges(&templ, base_Fields());
  if (!why.empty()) return cli_UsageError(cmd, "template '" + o.templ + "': " + why);
  return kExitOk;
}

// The tool the orders are milled with (the default tool file unless --tool names one); the
// machine file is only checked here, the sheet makers read it.
int LoadToolAndCheckMachine(const OPTIONS& o, Cnc& tool) {
  const std::string cmd = "batch";
  if (!o.tool.empty()) {
    if (tool.LoadCncParm(o.tool))
      return cli_UsageError(cmd, "cannot load tool file '" + o.tool + "'");
  } else {
    tool.LoadCncParmDefaults();
  }
  const std::string why = field_CheckRanges(&static_cast<PARM&>(tool), cnc_Fields());
  if (!why.empty()) return cli_UsageError(cmd, "tool file: " + why);
  if (!o.machine.empty()) {
    MAC m{};
    std::string error;
    // The machine file is read into a throwaway MAC only so that a bad file stops the run before
    // any maker starts.
    if (mac_ReadFile(o.machine, m, &error)) return cli_UsageError(cmd, error);
  }
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  const std::string cmd = "batch";
  OPTIONS o;
  std::string jobsText;
  int units = -1;
  std::vector<std::string> words;
  CliParser parser(cmd);
  parser.Value({"-o", "--output"}, o.outDir, "a folder")
      .Value({"--jobs"}, jobsText, "a whole number from 1 to 64")
      .Value({"--template"}, o.templ, "a project file")
      .Value({"--tool"}, o.tool, "a tool file")
      .Value({"--machine"}, o.machine, "a machine file")
      .Choice({"--metric"}, 1, units)
      .Choice({"--inch", "--imperial"}, 0, units)
      .Flag({"--force"}, o.force)
      .Flag({"--progress"}, o.progressLines)
      .Flag({"--no-check"}, o.noCheck);
  if (!parser.Parse(args, words)) return parser.Fail();
  if (words.empty())
    return cli_UsageError(cmd, "no order list given (see 'vornbase-cli batch --help')");
  if (words.size() > 1) return cli_UsageError(cmd, "more than one order list given");
  o.orders = words[0];
  if (o.outDir.empty()) return cli_UsageError(cmd, "no output folder given (-o OUTDIR)");
  // A given --jobs must parse as a count and be at most 64. Without --jobs the processor count is
  // used, and a count of 0 from hardware_concurrency becomes 1.
  if (!jobsText.empty() && (!cli_ParseCount(jobsText, o.jobs) || o.jobs > 64))
    return cli_UsageError(cmd, "--jobs needs a whole number from 1 to 64");
  if (o.jobs == 0) o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Each named input must be readable and free of tabs and line breaks, as these names go into job
  // lines.
  for (const std::string* in : {&o.orders, &o.templ, &o.tool, &o.machine}) {
    if (in->empty()) continue;
    std::string why = cli_WhyNotReadable(*in);
    if (why.empty()) why = WhyUnpassable(*in);
    if (!why.empty()) return cli_UsageError(cmd, why);
  }
  // outDir is checked for tabs only after it is made absolute, because the current folder's path
  // then becomes part of it.
  o.outDir = Absolute(o.outDir);
  o.tool = Absolute(o.tool);
  o.machine = Absolute(o.machine);
  if (const std::string why = WhyUnpassable(o.outDir); !why.empty())
    return cli_UsageError(cmd, why);
  std::error_code ec;
  // create_directory makes one level only, so the parent of OUTDIR has to exist.
  if (!fs::is_directory(o.outDir, ec) && !fs::create_directory(o.outDir, ec))
    return cli_UsageError(cmd, "cannot make the output folder '" + o.outDir + "'" +
                                   (ec ? ": " + ec.message() : std::string()));
  // A missing desktop program stops the run before the settings, tool and orders are loaded.
  const std::string program = cli_DesktopProgram();
  if (const std::string why = cli_WhyNoDesktopProgram(program); !why.empty())
    return cli_WorkFailed(cmd, why);

  reg_Init();
  // units is -1 when neither --metric nor --inch was given, and then the Metric setting decides.
  o.metric = units < 0 ? reg_Get(regkey::Metric, regdef::Metric) : units == 1;
  auto tool = std::make_unique<Cnc>();
  if (const int rc = LoadToolAndCheckMachine(o, *tool)) return rc;
  auto templ = std::make_unique<BASE>();
  if (const int rc = LoadTemplate(o, *tool, *templ)) return rc;

  // The order list is read whole and in binary, so a BOM and the line ends reach batch_ReadOrders
  // unchanged.
  std::ifstream in(o.orders, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<BATCH_ORDER> orders;
  std::string error;
  if (!batch_ReadOrders(text.str(), *templ, *tool, !o.metric, orders, error))
    return cli_UsageError(cmd, "'" + o.orders + "': " + error);

  // What else decides the outputs: the units and the machine speeds of the estimates.
  const MACHINE_MOTION motion = te_MachineMotion();
  // The settings text joins the check choice, the units and the machine speeds, so a change to any
  // of them changes every stamp.
  const std::string settings = std::string(o.noCheck ? "unchecked " : "checked ") +
                               std::string(o.metric ? "metric " : "inch ") +
                               std::to_string(motion.rapidRate) + " " +
                               std::to_string(motion.acceleration);
  std::vector<ORDER_RUN> runs(orders.size());
  for (size_t i = 0; i < orders.size(); ++i) {
    ORDER_RUN& r = runs[i];
    r.order = &orders[i];
    // A row that could not be read is settled here and never reaches a maker.
    if (!r.order->error.empty()) {
      r.status = STATUS::Failed;
      r.reason = r.order->error;
      continue;
    }
    r.stamp = OrderStamp(*r.order, o, settings);
    BATCH_RESULT old;
    // An order folder whose stamp matches is kept with its old result; --force skips the
    // comparison.
    if (!o.force && batch_ReadStamp(r.Folder(o), old) && old.stamp == r.stamp) {
      r.status = STATUS::UpToDate;
      r.result = old;
      continue;
    }
    // A staging folder left by an earlier run is removed first, so create_directory starts from
    // nothing and fails only on a real problem.
    batch_RemoveFolder(r.Staging(o));
    const std::string stage = r.Staging(o);
    if (!fs::create_directory(stage, ec)) {
      r.status = STATUS::Failed;
      r.reason = "cannot make '" + stage + "': " + ec.message();
    } else if (b_SaveBase(r.order->base, stage + "/" + r.order->name + ".PRE")) {
      r.status = STATUS::Failed;
      r.reason = div_LastWriteError();
    }
  }

  BatchRun batch(o, runs, program);
  const bool completed = batch.Run();
  // On cancel no summary is written, and the exit code is the one cli_WorkFailed gives.
  if (!completed)
    return cli_WorkFailed(cmd,
                          "cancelled (Ctrl+C or SIGTERM); the finished orders stay, the "
                          "others were left as they were; no summary written");

  const std::string summary = o.outDir + "/summary.csv";
  const std::string body = SummaryText(runs);
  if (div_WriteFileAtomic(summary, body.data(), body.size(), &error))
    return cli_WorkFailed(cmd, error);
  std::cout << summary << "\n";
  size_t failed = 0;
  // Only orders in the Failed state are counted and reported; orders marked cancelled during a
  // completed run are not.
  for (const ORDER_RUN& r : runs) {
    if (r.status != STATUS::Failed) continue;
    ++failed;
    std::fprintf(stderr, "vornbase-cli: batch: order '%s': %s\n", r.order->name.c_str(),
                 r.reason.c_str());
  }
  if (failed)
    return cli_WorkFailed(cmd, std::to_string(failed) + " of " + std::to_string(runs.size()) +
                                   " orders failed (see " + summary + ")");
  return kExitOk;
}

CliRegistrar reg({"batch", "make the projects, G-code, STL and setup sheets of an order list",
                  kUsage, Run});

}  // namespace
