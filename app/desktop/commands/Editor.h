#pragma once
// "Edit file...": a G-code file opened in the user's text editor.
#include <QString>

// Settings key of the editor command, for example "gedit" or "code --wait". Empty or missing:
// the desktop's default application for the file.
inline constexpr const char* kRegEditorCommand = "EditorCommand";

// Starts the editor on `file`. The command is split into a program and its arguments the way
// a shell would split it, but no shell runs: the file name is passed as one argument, whatever
// blanks or quotes it holds. Tells the user ("Run Error") when nothing could be started.
// Returns true when the editor was started.
bool cmd_OpenInEditor(const QString& file);
