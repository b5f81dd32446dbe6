// The buttons and menu items of the main window that open dialogs, and what the window
// does after each dialog.
#include <cstring>

#include "app/desktop/dialogs/AboutDialog.h"
#include "app/desktop/dialogs/SettingsDialog.h"
#include "app/desktop/dialogs/ToolDialog.h"
#include "app/desktop/dialogs/UpdateCheck.h"
#include "app/desktop/dialogs/ViewSettingsDialog.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "cam/Cnc.h"
#include "model/PrebenchModel.h"

void TfrmMain::butOptionsClick() {
  TfrmSettings dialog(this);
  dialog.exec();
  // The unit switch may have changed, whatever the dialog's result.
  UpdateUnits();
}

void TfrmMain::butMachineManagerClick() {
  const PARM before = cnc;
  TfrmTool dialog(this);
  dialog.exec();
  // The default tool file changes only when the milling setup did.
  if (std::memcmp(&before, static_cast<const PARM*>(&cnc), sizeof(PARM)) != 0)
    cnc.SaveCncParmAsDefault();
  InputChanged(this);
  View_Redraw();
}

void TfrmMain::mnuViewSettingsClick() {
  TfrmViewSettings dialog(this);
  dialog.exec();
  UpdateChannelColors();
  InputChanged(this);
  View_Redraw();
}

void TfrmMain::mnuHelpAboutClick() {
  TfrmAbout dialog(this);
  dialog.exec();
}

void TfrmMain::mnuHelpUpdatesClick() { update_Check(this, false); }

void TfrmMain::UpdateCheckAtStart() { update_Check(this, true); }
