/*
 * Implements the shared dialog helpers. dlg_AskFileName either hands the request to the hook set
 * by dlg_SetFileDialogHook or runs a modal QFileDialog. The hook is one file-level function object
 * that serves every dialog until it is replaced by an empty one.
 */
#include "app/desktop/dialogs/DialogSupport.h"

#include <QDir>
#include <QFileDialog>
#include <algorithm>
#include <cstdio>

namespace {
FileDialogHook g_fileDialogHook;
}

QString dlg_GeneralFormat(double value) {
  char buf[64];
  // Adding 0.0 turns -0.0 into 0.0, so "-0" is never shown; the comma is replaced in case the C
  // locale writes one.
  std::snprintf(buf, sizeof buf, "%.15g", value + 0.0);
  QString text = QString::fromLatin1(buf);
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  return text;
}

QString dlg_HomeAnchored(const QString& folder) {
  if (folder.isEmpty() || QDir::isAbsolutePath(folder)) return folder;
  return QDir(QDir::homePath()).filePath(folder);
}

QString dlg_FileNamePart(const QString& path) {
  const qsizetype cut =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  // Cuts after whichever separator comes last: "a/b\c.txt" gives "c.txt", and a path without a
  // separator is returned whole.
  return cut < 0 ? path : path.mid(cut + 1);
}

QString dlg_AskFileName(QWidget* parent, const FileDialogRequest& request) {
  if (g_fileDialogHook) return g_fileDialogHook(request);
  QFileDialog dialog(parent, request.title, request.folder, request.filter);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  // A cancelled dialog or an empty selection gives an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

void dlg_SetFileDialogHook(FileDialogHook hook) { g_fileDialogHook = std::move(hook); }
