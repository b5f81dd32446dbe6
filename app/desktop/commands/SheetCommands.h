#pragma once
// File > Setup Sheet... and File > Import Orders...: both run as child processes (the sheet
// maker `vornbase --sheet`, the order batch `vornbase-cli batch`), so the window stays
// responsive and the engine's one-calculation-at-a-time state is not shared with them.
#include <QObject>
#include <QString>

class QProcess;
class QTimer;
class TfrmMain;

class SheetCommands : public QObject {
  Q_OBJECT
 public:
  explicit SheetCommands(TfrmMain& window);

  void Connect();
  // The sheet written for `project`: beside it, "NAME setup sheet.pdf".
  static QString SheetFile(const QString& project);
  // The folder an order list is made into: beside it, named as the list without extension.
  static QString OrdersFolder(const QString& orderList);
  // True while a sheet or a batch runs.
  bool Running() const { return process_ != nullptr; }

 public slots:
  void mnuFileSetupSheetClick();
  void mnuFileImportOrdersClick();

 signals:
  // The child process has ended and its result was shown.
  void done();

 private:
  // The program beside this one (VORNBASE_DESKTOP names another sheet maker).
  static QString Program(const char* name);
  QProcess* Start(const QString& program, const QStringList& args);
  void SheetEnded(const QString& sheet, int exitCode);
  void BatchOutput();
  void BatchEnded(const QString& folder, int exitCode);
  QString LastErrorLine() const;

  TfrmMain& w_;
  QProcess* process_ = nullptr;
  QTimer* abortPoll_ = nullptr;
};
