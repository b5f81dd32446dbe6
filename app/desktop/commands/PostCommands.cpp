// Post Process ("Post process ..." and "Edit file...") with the machining-time estimate of
// every file written.
#include <QFileInfo>
#include <QMainWindow>
#include <QStringList>

#include "app/desktop/commands/CommandHost.h"
#include "app/desktop/commands/Editor.h"
#include "app/desktop/commands/FileDialogs.h"
#include "app/desktop/commands/MainCommands.h"
#include "cam/MillingResults.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "model/PrebenchModel.h"
#include "post/PostProcessor.h"
#include "post/TimeEstimate.h"
#include "verify/Verify.h"

void MainCommands::popPPPostprocesClick() {
  CMillingResults& results = host_.Results();
  if (busy_ || results.calculating) return;
  if (!results.HasPaths()) {
    Explain("There is no tool path to post process yet: run Calculate Milling first.");
    return;
  }
  reg_Set(regkey::PpExt, "NC");
  FILE_DIALOG d;
  d.title = "Save post processed tool path";
  d.filter = "Post processed tool path (*.NC)";
  d.folder = host_.PpDir();
  d.fileName = lastPpFile_;
  d.defaultSuffix = "NC";
  // The single file's overwrite question is the post processor's own; layer files are
  // replaced without one.
  d.confirmOverwrite = false;
  const QString chosen = cmd_AskFileName(host_.Window(), d);
  if (chosen.isEmpty()) return;
  const std::string baseName = pp_StoreChoice(chosen.toStdString());
  lastPpFile_ = QString::fromStdString(baseName);
  host_.PpDir() = QFileInfo(chosen).absolutePath();

  // Layers of an earlier run under this name beyond the new set go in the same step, so no
  // program of another part is left among the new files. A program whose rapids would touch
  // the raw block is refused, with the line named.
  const std::vector<std::string> stale =
      div_StaleNumberedFiles(baseName, ".NC", pp_OutputFiles(results, baseName));
  const PP_OUTCOME out = pp_PostProcess(results, host_.Model().base, baseName, false,
                                        verify_PostCheck(host_.Model().base), stale);
  if (out.written.empty()) return;
  if (!stale.empty() && !out.cancelled) {
    std::string names;
    for (const std::string& f : stale) names += "\n" + f;
    eah_Ask("These layer files of an earlier run under the same name were removed:" + names,
            "Post process", MsgButtons::Ok, MsgIcon::Information, MsgResult::Ok);
  }
  lastWritten_ = QString::fromStdString(out.written.back());
  const MACHINE_MOTION machine = te_MachineMotion();
  QStringList lines;
  for (size_t i = 0; i < out.written.size(); ++i) {
    lines << QFileInfo(QString::fromStdString(out.written[i])).fileName() + ": " +
                 QString::fromStdString(te_Describe(te_Estimate(out.texts[i], machine), machine));
  }
  StatusMessage(lines.join("    "));
}

void MainCommands::popPPEditClick() {
  if (busy_) return;
  QString ext = QString::fromStdString(reg_Get(regkey::PpExt, ""));
  if (ext.isEmpty()) ext = "*";
  FILE_DIALOG d;
  d.save = false;
  d.title = "Edit Post Processor file";
  d.filter = QString("Post processed tool path (*.%1)").arg(ext);
  d.folder = host_.PpDir();
  d.fileName = lastWritten_;
  d.defaultSuffix = ext == "*" ? QString() : ext;
  const QString chosen = cmd_AskFileName(host_.Window(), d);
  if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) return;
  cmd_OpenInEditor(chosen);
}
