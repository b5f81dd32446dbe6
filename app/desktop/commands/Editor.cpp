/*
 * Opens a file in the editor command from the settings. When that command is empty, the desktop's
 * default application opens the file instead. Every failure shows the user which program could not
 * be started and returns false.
 */
#include "app/desktop/commands/Editor.h"

#include <QProcess>
#include <QStringList>

#include "core/FrontEnd.h"
#include "core/Reg.h"

namespace {

void ProgramNotFound(const std::string& program) {
  eah_Ask("   Program not found:   " + program, "Run Error", MsgButtons::Ok, MsgIcon::Information,
          MsgResult::Ok);
}

}  // namespace

bool cmd_OpenInEditor(const QString& file) {
  const QString command = QString::fromStdString(reg_Get(kRegEditorCommand, "")).trimmed();
  if (command.isEmpty()) {
    if (fe_Get().OpenDocument(file.toStdString())) return true;
    ProgramNotFound("the default application for " + file.toStdString());
    return false;
  }
  QStringList args = QProcess::splitCommand(command);
  if (args.isEmpty()) {
    ProgramNotFound(command.toStdString());
    return false;
  }
  // The first word is the program; the file goes after the setting's own arguments. For example,
  // "code --wait" starts code with --wait and then the file.
  const QString program = args.takeFirst();
  args << file;
  if (QProcess::startDetached(program, args)) return true;
  ProgramNotFound(program.toStdString());
  return false;
}
