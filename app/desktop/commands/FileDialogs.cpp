#include "app/desktop/commands/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

FileDialogHook g_hook;

// A folder the dialog can open: a dialog pointed at a missing folder offers the folder's
// last name as the file name, in the folder above. The program's own default folders are
// made on first use; anything else falls back to the nearest folder that exists.
QString UsableFolder(const QString& folder) {
  if (folder.isEmpty()) return QDir::homePath();
  if (QFileInfo(folder).isDir() || QDir().mkpath(folder)) return folder;
  QDir dir(folder);
  while (!dir.exists() && dir.cdUp()) {
  }
  return dir.exists() ? dir.absolutePath() : QDir::homePath();
}

}  // namespace

void cmd_SetFileDialogHook(FileDialogHook hook) { g_hook = std::move(hook); }

QString cmd_AskFileName(QWidget* parent, const FILE_DIALOG& d) {
  FILE_DIALOG usable = d;
  usable.folder = UsableFolder(d.folder);
  if (g_hook) return g_hook(usable);
  QFileDialog dialog(parent, d.title, usable.folder, d.filter);
  dialog.setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(d.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(d.defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.confirmOverwrite);
  if (!d.fileName.isEmpty()) dialog.selectFile(QFileInfo(d.fileName).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}
