/*
 * Runs two external programs for the main window: one makes the setup sheet, one imports an order
 * list. Only one child process runs at a time. Start sets process_, the end handlers clear it, and
 * both menu handlers return while it is set. The sheet command insists on a saved project, then
 * opens the resulting PDF. The import asks for a CSV list and writes into a folder named after it.
 * It also reads progress lines into a bar, polls for ESC to stop the run and opens the batch
 * summary at the end.
 */
#include "app/desktop/commands/SheetCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "app/desktop/window/MainWindow.h"
#include "core/FrontEnd.h"
#include "core/Units.h"

namespace {

// Converts text to UTF-8 for the front end's messages.
std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

// Parented to the window, so the window deletes these commands.
SheetCommands::SheetCommands(TfrmMain& window) : QObject(&window), w_(window) {}

void SheetCommands::Connect() {
  auto action = [&](const char* name, void (SheetCommands::*slot)()) {
    if (auto* a = w_.findChild<QAction*>(name))
      connect(a, &QAction::triggered, this, slot, Qt::UniqueConnection);
  };
  action("mnuFileSetupSheet", &SheetCommands::mnuFileSetupSheetClick);
  action("mnuFileImportOrders", &SheetCommands::mnuFileImportOrdersClick);
}

// completeBaseName drops only the last suffix, so "/work/cap.v2.prj" gives "/work/cap.v2 setup
// sheet.pdf".
QString SheetCommands::SheetFile(const QString& project) {
  const QFileInfo info(project);
  return info.path() + "/" + info.completeBaseName() + " setup sheet.pdf";
}

// The output folder sits beside the list, for example "/work/orders.csv" gives "/work/orders".
QString SheetCommands::OrdersFolder(const QString& orderList) {
  const QFileInfo info(orderList);
  return info.path() + "/" + info.completeBaseName();
}

// Only "vornbase" can be redirected by the VORNBASE_DESKTOP environment variable. Every other name
// is looked up in the executable's folder.
QString SheetCommands::Program(const char* name) {
  if (QString(name) == "vornbase") {
    const QString env = qEnvironmentVariable("VORNBASE_DESKTOP");
    if (!env.isEmpty()) return env;
  }
  return QCoreApplication::applicationDirPath() + "/" + name;
}

// A program that is not executable is reported and gives null. Otherwise the new process is this
// object's child and is kept in process_ until its end handler runs.
QProcess* SheetCommands::Start(const QString& program, const QStringList& args) {
  if (!QFileInfo(program).isExecutable()) {
    eah_Message("The program " + Utf8(program) + " is not installed.");
    return nullptr;
  }
  process_ = new QProcess(this);
  process_->setProgram(program);
  process_->setArguments(args);
  process_->start();
  return process_;
}

// Reads whatever standard error is left and returns its last non-empty line, trimmed, or a fixed
// phrase when there was none. It needs process_ to be set, so the end handlers call it before
// releasing the process.
QString SheetCommands::LastErrorLine() const {
  const QStringList lines =
      QString::fromUtf8(process_->readAllStandardError()).split('\n', Qt::SkipEmptyParts);
  return lines.isEmpty() ? QString("it ended without saying why") : lines.last().trimmed();
}

void SheetCommands::mnuFileSetupSheetClick() {
  if (process_) return;
  // The sheet shows the project as saved, with the programs milled from that file.
  if (w_.ProjectFileName().isEmpty() || w_.Modified()) {
    if (eah_Ask("The setup sheet is made from the saved prebench.\nSave the prebench now?",
                "Setup Sheet", MsgButtons::YesNo, MsgIcon::Question,
                MsgResult::No) != MsgResult::Yes)
      return;
    w_.mnuFileSaveClick();
    // The save may be cancelled or may fail, so the state is checked again before going on.
    if (w_.ProjectFileName().isEmpty() || w_.Modified()) return;
  }
  const QString project = w_.ProjectFileName();
  const QString sheet = SheetFile(project);
  const QStringList args = {"--sheet",
                            project,
                            "-o",
                            sheet,
                            "--force",
                            "--appdir",
                            QString::fromStdString(div_GetAppFolder()),
                            Metric ? "--metric" : "--imperial"};
  QProcess* p = Start(Program("vornbase"), args);
  if (!p) return;
  DisplayHint("Making the setup sheet...");
  // A crash counts as exit code 1, so the failure message with the last error line is shown.
  connect(p, &QProcess::finished, this, [this, sheet](int exitCode, QProcess::ExitStatus status) {
    SheetEnded(sheet, status == QProcess::NormalExit ? exitCode : 1);
  });
}

void SheetCommands::SheetEnded(const QString& sheet, int exitCode) {
  DisplayHintClear();
  const QString why = LastErrorLine();
  // deleteLater, not delete: this runs inside the process's own finished signal.
  process_->deleteLater();
  process_ = nullptr;
  if (exitCode != 0)
    eah_Message("The setup sheet could not be made: " + Utf8(why));
  else if (!fe_Get().OpenDocument(Utf8(sheet)))
    eah_Message("The setup sheet was written to " + Utf8(sheet) + " but could not be opened.");
  emit done();
}

void SheetCommands::mnuFileImportOrdersClick() {
  if (process_) return;
  const QString filter = "Order lists (*.csv *.CSV);;All files (*)";
  // The window's fileDialog hook, when set, answers instead of the real open dialog.
  const QString list =
      w_.fileDialog ? w_.fileDialog(&w_, "Import Orders", w_.BaseDir(), QString(), filter, false)
                    : QFileDialog::getOpenFileName(&w_, "Import Orders", w_.BaseDir(), filter);
  if (list.isEmpty()) return;
  const QString folder = OrdersFolder(list);
  const QStringList args = {"--appdir",   QString::fromStdString(div_GetAppFolder()),
                            "batch",      list,
                            "-o",         folder,
                            "--progress", Metric ? "--metric" : "--inch"};
  QProcess* p = Start(Program("vornbase-cli"), args);
  if (!p) return;
  // One progress bar; BatchOutput moves it as progress lines arrive.
  ShowBars("Import Orders: " + Utf8(QFileInfo(list).fileName()), 1);
  connect(p, &QProcess::readyReadStandardOutput, this, &SheetCommands::BatchOutput);
  connect(p, &QProcess::finished, this, [this, folder](int exitCode, QProcess::ExitStatus status) {
    BatchEnded(folder, status == QProcess::NormalExit ? exitCode : 1);
  });
  // ESC in the progress window stops the batch as Ctrl+C would: finished orders stay.
  abortPoll_ = new QTimer(this);
  // Every 200 ms, asks the front end whether ESC was pressed and, if so, asks the process to
  // terminate.
  connect(abortPoll_, &QTimer::timeout, this, [this] {
    if (process_ && Abort()) process_->terminate();
  });
  abortPoll_->start(200);
}

// Reads only complete lines. For example, "progress 3 12" sets bar 0 to 100*3/12 = 25, and integer
// division makes 2 of 3 give 66. Lines with a total of 0 are ignored.
void SheetCommands::BatchOutput() {
  while (process_ && process_->canReadLine()) {
    const QStringList words = QString::fromUtf8(process_->readLine()).split(' ');
    if (words.size() == 3 && words[0] == "progress") {
      const int done = words[1].toInt(), total = words[2].trimmed().toInt();
      if (total > 0) SetBarPos(0, 100 * done / total);
    }
  }
}

void SheetCommands::BatchEnded(const QString& folder, int exitCode) {
  // Reads any progress lines still buffered before the process is released.
  BatchOutput();
  if (abortPoll_) abortPoll_->deleteLater();
  abortPoll_ = nullptr;
  CloseBars();
  const QString why = LastErrorLine();
  process_->deleteLater();
  process_ = nullptr;
  const QString summary = folder + "/summary.csv";
  // A crash was mapped to 1 above, so it is handled like a run with failed orders: message first,
  // then the summary if one exists.
  if (exitCode != 0) eah_Message("Import Orders: " + Utf8(why));
  // A run with failed orders has its summary too: the reasons are listed there. A list that
  // could not be read (exit 2) made none, whatever an earlier run left.
  if (exitCode <= 1 && QFileInfo::exists(summary) && !fe_Get().OpenDocument(Utf8(summary)))
    eah_Message("The summary was written to " + Utf8(summary) + " but could not be opened.");
  emit done();
}
