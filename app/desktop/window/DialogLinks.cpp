// The buttons and menu items of the main window that open dialogs, and what the window
// does after each dialog.
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "cam/Cnc.h"
#include "model/PrebenchModel.h"

#if __has_include("app/desktop/dialogs/SettingsDialog.h")
#include "app/desktop/dialogs/AboutDialog.h"
#include "app/desktop/dialogs/SettingsDialog.h"
#include "app/desktop/dialogs/ToolDialog.h"
#include "app/desktop/dialogs/UpdateCheck.h"
#include "app/desktop/dialogs/ViewSettingsDialog.h"
#define VORN_HAS_DIALOGS 1
#else
#define VORN_HAS_DIALOGS 0
#endif

void TfrmMain::butOptionsClick() {
#if VORN_HAS_DIALOGS
  TfrmSettings dialog(this);
  dialog.exec();
#endif
  // The unit switch may have changed, whatever the dialog's result.
  UpdateUnits();
}

void TfrmMain::butMachineManagerClick() {
#if VORN_HAS_DIALOGS
  TfrmTool dialog(this);
  dialog.exec();
#endif
  cnc.SaveCncParmAsDefault();
  InputChanged(this);
  View_Redraw();
}

void TfrmMain::mnuViewSettingsClick() {
#if VORN_HAS_DIALOGS
  TfrmViewSettings dialog(this);
  dialog.exec();
#endif
  UpdateChannelColors();
  InputChanged(this);
  View_Redraw();
}

void TfrmMain::mnuHelpAboutClick() {
#if VORN_HAS_DIALOGS
  TfrmAbout dialog(this);
  dialog.exec();
#endif
}

void TfrmMain::mnuHelpUpdatesClick() {
#if VORN_HAS_DIALOGS
  update_Check(this, false);
#endif
}

void TfrmMain::UpdateCheckAtStart() {
#if VORN_HAS_DIALOGS
  update_Check(this, true);
#endif
}
