/*
 * Gives every dialog test a private application folder, fresh registry and machine records in
 * metric units, and a file-dialog hook that answers from the queued paths. TearDown removes the
 * hook and clears the folder again.
 */
#include "tests/desktop_dialogs/DialogTestSupport.h"

#include "app/desktop/dialogs/DialogSupport.h"
#include "cam/Cnc.h"
#include "core/Reg.h"
#include "core/Units.h"
#include "post/Mac.h"

void DialogTest::SetUp() {
  div_SetAppFolder(tmp.path().string());
  reg_Init();
  Metric = true;
  cnc.Default();
  cncBackup.Default();
  mac_Default(mac);
  // Each file dialog is counted and its request kept; once the queue is empty it answers an empty
  // string, which counts as cancelled.
  dlg_SetFileDialogHook([this](const FileDialogRequest& request) {
    ++fileDialogs;
    lastRequest = request;
    if (files_.empty()) return QString();
    const QString path = files_.front();
    files_.pop_front();
    return path;
  });
}

void DialogTest::TearDown() {
  dlg_SetFileDialogHook({});
  div_SetAppFolder("");
}
