#include "app/desktop/commands/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
FileDialogHook g_hook;
}

void cmd_SetFileDialogHook(FileDialogHook hook) { g_hook = std::move(hook); }

QString cmd_AskFileName(QWidget* parent, const FILE_DIALOG& d) {
  if (g_hook) return g_hook(d);
  QFileDialog dialog(parent, d.title, d.folder, d.filter);
  dialog.setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(d.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(d.defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.confirmOverwrite);
  if (!d.fileName.isEmpty()) dialog.selectFile(QFileInfo(d.fileName).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}
