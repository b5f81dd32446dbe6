#pragma once
// Small helpers the dialogs share: number texts, string conversion, folders and the file
// dialogs (which tests replace through a hook so they can run without a user).
#include <QString>
#include <functional>
#include <string>

class QWidget;

// A double in general format (up to 15 significant digits, no trailing zeros, always '.').
QString dlg_GeneralFormat(double value);

inline QString dlg_Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string dlg_S(const QString& s) { return s.toStdString(); }

// A settings folder that is not absolute lies below the user's home folder.
QString dlg_HomeAnchored(const QString& folder);
// File name part of a path ('/' or '\' separated).
QString dlg_FileNamePart(const QString& path);

struct FileDialogRequest {
  bool save = false;
  QString title;
  QString filter;  // Qt filter text, e.g. "Color Theme (*.THEME)"
  QString folder;  // initial folder
  QString fileName;
  QString defaultSuffix;  // without the dot
};

// The chosen path, or an empty string when the user cancelled. Save dialogs never ask about
// overwriting themselves: the caller asks, so the question goes through the front end.
QString dlg_AskFileName(QWidget* parent, const FileDialogRequest& request);

// Tests answer the file dialogs through this hook; an empty function restores the real ones.
using FileDialogHook = std::function<QString(const FileDialogRequest&)>;
void dlg_SetFileDialogHook(FileDialogHook hook);
