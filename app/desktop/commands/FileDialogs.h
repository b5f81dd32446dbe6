#pragma once
// The save and open dialogs of the work commands, with a seam for tests (a scripted answer
// instead of a modal dialog).
#include <QString>
#include <functional>

class QWidget;

struct FILE_DIALOG {
  bool save = true;
  QString title;
  QString folder;                // initial folder
  QString fileName;              // proposed name (may be empty)
  QString filter;                // "Text (*.EXT)"
  QString defaultSuffix;         // without the dot
  bool confirmOverwrite = true;  // the dialog asks before a chosen file is replaced
};

// The chosen file, or an empty string when the user cancelled.
QString cmd_AskFileName(QWidget* parent, const FILE_DIALOG& dialog);

// Tests: answer every dialog with the hook's result instead of showing one (empty hook =
// real dialogs again).
using FileDialogHook = std::function<QString(const FILE_DIALOG&)>;
void cmd_SetFileDialogHook(FileDialogHook hook);
