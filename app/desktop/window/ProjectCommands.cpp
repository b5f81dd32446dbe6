// The File menu's project commands, the save prompts, the recent-files submenu and opening
// a dropped project.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <cstring>
#include <memory>

#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "app/desktop/window/RecentFiles.h"
#include "core/FrontEnd.h"
#include "model/BaseFields.h"
#include "model/PrebenchModel.h"

namespace {

// Commands that would replace the record first call SavePrompt. The path then comes from
// AskFileName or the recent list, and LoadProject or b_SaveBase does the file work. b_SaveBase
// returning true is treated as a failure: a message is shown and the file name stays as it was. A
// successful load or Save As updates projectFileName_, baseDir_ and the recent list through
// Reopen_Insert. Every successful load or save clears modified_. The recent items in the File menu
// are rebuilt from the list each time mnuFileClick runs.
const QString kOpenFilter = "VORN Base Prebench file (*.PRE *.pre)";
const QString kSaveFilter = "VORN Base Prebench file (*.PRE)";

std::string Utf8(const QString& s) { return s.toStdString(); }

}  // namespace

QString TfrmMain::AskFileName(const QString& title, const QString& filter, bool save) {
  // When the fileDialog hook is set, it replaces the Qt dialog entirely and gets the same start
  // folder, current name, filter and mode.
  if (fileDialog) return fileDialog(this, title, baseDir_, projectFileName_, filter, save);
  QFileDialog dialog(this, title, baseDir_, filter);
  dialog.setDefaultSuffix("PRE");
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog does not confirm an overwrite; the chosen file is written directly.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    // A typed name of a missing file goes through; the load then reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  // Only the file part is preselected; the dialog opens in baseDir_, the folder of the last
  // project loaded or saved as.
  if (!projectFileName_.isEmpty()) dialog.selectFile(QFileInfo(projectFileName_).fileName());
  // A cancelled dialog gives an empty string, which both callers take as "do nothing".
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

// The prompt before a command replaces the record. false: the command stops (Cancel, or
// the save the user asked for failed).
bool TfrmMain::SavePrompt(const char* text) {
  // With nothing changed, the command goes ahead without asking.
  if (!modified_) return true;
  const MsgResult answer = eah_Ask(text, "Prebench changed", MsgButtons::YesNoCancel,
                                   MsgIcon::Warning, MsgResult::Cancel);
  if (answer == MsgResult::Cancel) return false;
  if (answer == MsgResult::No) return true;
  // An untitled record goes through Save As. If that dialog is cancelled or the write fails,
  // modified_ stays set and the command stops.
  if (projectFileName_.isEmpty()) {
    mnuFileSaveAsClick();
  } else if (b_SaveBase(model_->base, Utf8(projectFileName_))) {
    eah_Message("The prebench could not be saved to " + Utf8(projectFileName_) +
                "; the previous file is unchanged.");
  } else {
    modified_ = false;
  }
  // Going on after a failed or cancelled save would throw the changes away.
  return !modified_;
}

void TfrmMain::ShowLoadedRecord() {
  ApplyRecordApexMode();
  UpdateUnits();
  InputChanged(nullptr);
  View_ZoomAll(model_->base.min, model_->base.max);
  View_Redraw();
  modified_ = false;
  SetCaption();
  HistoryReset();
}

void TfrmMain::LoadProject(const QString& path) {
  // Read and checked aside first: a file that cannot be used leaves the record as it was.
  auto read = std::make_unique<BASE>();
  std::string why;
  // A false result from ch_LoadData is followed by the range check. The file is refused whenever
  // why ends up non-empty, and the current record is untouched because only the copy was filled.
  if (!ch_LoadData(*read, Utf8(path), &why)) why = field_CheckRanges(read.get(), base_Fields());
  if (!why.empty()) {
    eah_Message("The prebench file " + Utf8(path) + " could not be opened: " + why + ".");
    return;
  }
  // Meshes built from the old record are released before its bytes are overwritten with the
  // checked copy.
  model_->ReleaseMeshes();
  std::memcpy(static_cast<void*>(&model_->base), static_cast<const void*>(read.get()),
              sizeof(BASE));
  projectFileName_ = path;
  SetCaption();
  baseDir_ = QFileInfo(path).absolutePath();
  // Makes this path current and moves it to the top of the recent list.
  Reopen_Insert(Utf8(path));
  // ShowLoadedRecord clears modified_ and resets the history, so the load itself is not an
  // undoable change.
  ShowLoadedRecord();
}

void TfrmMain::mnuFileNewClick() {
  if (!SavePrompt("Save changes to Prebench?")) return;
  projectFileName_.clear();
  SetCaption();
  // Term then Init writes the list to the settings and reads it back, adding the previous current
  // path first and dropping entries whose files are gone.
  Reopen_Term();
  Reopen_Init();
  model_->New();
  ShowLoadedRecord();
}

void TfrmMain::mnuFileOpenClick() {
  if (!SavePrompt("Save changes to Prebench before opening new?")) return;
  const QString path = AskFileName("Load Prebench", kOpenFilter, false);
  if (!path.isEmpty()) LoadProject(path);
  // Redrawn even when the dialog was cancelled or the load refused.
  View_Redraw();
}

void TfrmMain::OpenProjectWithPrompt(const QString& path) {
  if (!SavePrompt("Save changes to Prebench before opening new?")) return;
  LoadProject(path);
}

void TfrmMain::mnuFileReopenThis(int index) {
  if (!SavePrompt("Save changes to Prebench before opening new?")) return;
  // An empty or out-of-range entry gives an empty path, and then nothing is loaded.
  const QString path = QString::fromStdString(Reopen_This(index));
  if (path.isEmpty()) return;
  LoadProject(path);
}

void TfrmMain::mnuFileSaveAsClick() {
  const QString path = AskFileName("Save Prebench", kSaveFilter, true);
  if (path.isEmpty()) return;
  QCoreApplication::processEvents();  // the dialog is gone before the writing starts
  if (b_SaveBase(model_->base, Utf8(path))) {
    eah_Message("The prebench could not be saved to " + Utf8(path) +
                "; the previous file is unchanged.");
    return;
  }
  // The project takes the new name and folder only after a successful write.
  projectFileName_ = path;
  baseDir_ = QFileInfo(path).absolutePath();
  Reopen_Insert(Utf8(path));
  modified_ = false;
  SetCaption();
}

void TfrmMain::mnuFileSaveClick() {
  if (projectFileName_.isEmpty()) {
    mnuFileSaveAsClick();
    return;
  }
  // Save leaves the recent list alone; only Save As and loading change it.
  if (b_SaveBase(model_->base, Utf8(projectFileName_))) {
    eah_Message("The prebench could not be saved to " + Utf8(projectFileName_) +
                "; the previous file is unchanged.");
    return;
  }
  modified_ = false;
  SetCaption();
}

void TfrmMain::mnuFileExitClick() {
  // Only a named, modified project is asked about. A failed save returns and keeps the window
  // open; "No" goes straight to closing.
  if (!projectFileName_.isEmpty() && modified_) {
    const MsgResult answer = eah_Ask("Save changes to Prebench before exit?", "Prebench changed",
                                     MsgButtons::YesNoCancel, MsgIcon::Warning, MsgResult::Cancel);
    if (answer == MsgResult::Cancel) return;
    if (answer == MsgResult::Yes && b_SaveBase(model_->base, Utf8(projectFileName_))) {
      eah_Message("The prebench could not be saved to " + Utf8(projectFileName_) +
                  "; the previous file is unchanged.");
      return;
    }
  }
  // exiting_ is raised only while close() runs.
  exiting_ = true;
  close();
  exiting_ = false;
}

void TfrmMain::mnuFileClick() {
  // Entries whose file has gone are emptied first. Each of the REOPEN_COUNT items then shows its
  // path, or is hidden when the entry is empty.
  Reopen_Refresh();
  for (int i = 0; i < REOPEN_COUNT; ++i) {
    const QString path = QString::fromStdString(Reopen_This(i));
    QAction* item = reopenItems_[static_cast<size_t>(i)];
    QString caption = path;
    // A copy is edited because replace works in place. Ampersands are doubled so Qt shows them as
    // text, not as a shortcut mark.
    item->setText(caption.replace('&', "&&"));
    item->setVisible(!path.isEmpty());
  }
  mnuFileSaveAs->setEnabled(true);
  mnuFileSave->setEnabled(true);
  mnuFileExportPrebench->setEnabled(true);
}

void TfrmMain::RecentInit() {
  Reopen_Init();
  // Fills the items right after the list is read, so they are correct before the menu is first
  // opened.
  mnuFileClick();
}

// Writes the list back to the settings, the current path included.
void TfrmMain::RecentTerm() { Reopen_Term(); }
