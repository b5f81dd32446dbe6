// What the input controls do beyond feeding the change cycle: inlet rows, apex slider and
// entry mode, type pages, inlet/outlet options, scallops, colour swatches, keyboard
// shortcuts and the View menu switches.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "app/desktop/dialogs/AccessibleNames.h"
#include "app/desktop/dialogs/CheckedInput.h"
#include "app/desktop/view/ViewButtons.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "app/desktop/window/ViewLinks.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"

// Each handler reacts to one input control. Each one changes which dependent controls are enabled,
// writes a value into model_->base, or does both. Most handlers then call InputChanged. The
// scallop handlers and the apex mode switch do not: they clear the milling results or record a
// history step themselves. The updating_ flag marks control writes made by code: guarded handlers
// return early while it is set, and ApexEntryMode and ApplyRecordApexMode raise it around their
// own writes. The View menu handlers flip one view switch, resync all three check marks through
// mnuViewClick and redraw.
void TfrmMain::cbInletClick(int row) {
  // The box only switches the row's diameter, angle and drop edits; this handler writes nothing to
  // the record itself.
  const bool on = cb[row]->isChecked();
  edDn[row]->setEnabled(on);
  edVn[row]->setEnabled(on);
  edEn[row]->setEnabled(on);
  InputChanged(this);
}

void TfrmMain::tbApexChange() {
  // SetApexLabel turns the slider position into the text beside it, so the label follows every
  // move.
  SetApexLabel();
  InputChanged(this);
}

void TfrmMain::ApexEntryMode() {
  // Raised so that handlers which check updating_ ignore the text written into edAngleOrHeight
  // below.
  updating_ = true;
  BASE& b = model_->base;
  // Index 1 means height and index 0 angle, as SetData sets the box. The field switches to the
  // value the record already holds for the new mode: a length in display units for height, a plain
  // number for angle.
  if (cbAngleOrHeight->currentIndex() == 1) {
    b.apexByAngle = false;
    SetLength(edAngleOrHeight, b.apexHeight);
  } else {
    b.apexByAngle = true;
    edAngleOrHeight->setText(QString::number(b.apexAngle, 'g', 15));
  }
  dlg_NameControls(this);
  updating_ = false;
}

void TfrmMain::ApplyRecordApexMode() {
  // The record's own entry mode wins over what the box showed before: a project keeps the
  // apex value it was saved with (angle or height) as the one that counts.
  updating_ = true;
  // Set under updating_ so cbAngleOrHeightChange returns early, without a second ApexEntryMode
  // call and without a history step.
  cbAngleOrHeight->setCurrentIndex(model_->base.apexByAngle ? 0 : 1);
  updating_ = false;
  // Called outside the guard so the field is refilled for the record's mode; ApexEntryMode raises
  // the flag itself.
  ApexEntryMode();
}

void TfrmMain::cbAngleOrHeightChange() {
  // A combo change made by code is ignored. A user change rewrites the mode and the field and
  // records a history step without going through InputChanged.
  if (updating_) return;
  ApexEntryMode();
  HistoryRecord();
}

void TfrmMain::pcTypeChange() {
  if (updating_) return;
  // The milling tab is enabled again on every page change and disabled only for the wire export
  // page.
  const int millingTab = pcMain->indexOf(tsMilling);
  pcMain->setTabEnabled(millingTab, true);
  QWidget* page = pcType->currentWidget();
  int32_t& type = model_->base.type;
  if (page == tsJunction) {
    type = BT_Junction;
  } else if (page == tsDeadEnd) {
    type = BT_DeadEnd;
  } else if (page == tsChannel) {
    type = BT_Channel;
  } else if (page == tsWireExport) {
    // The wire export page stores BT_Channel as the type as well; the disabled milling tab is all
    // that sets it apart here.
    type = BT_Channel;
    pcMain->setTabEnabled(millingTab, false);
  }
  InputChanged(this);
}

void TfrmMain::InletOutletRun() {
  const bool straight = cbStraightPipe->isChecked();
  // The percentage edits, their labels and the constant diameter box follow the straight pipe box
  // even while updating_ is set; only the record write below is skipped.
  for (QWidget* w : {static_cast<QWidget*>(edInletPct), static_cast<QWidget*>(edOutletPct),
                     static_cast<QWidget*>(lblInletPct), static_cast<QWidget*>(lblOutletPct),
                     static_cast<QWidget*>(cbConstDiameter)})
    w->setEnabled(straight);
  if (updating_) return;
  model_->base.straightPipe = straight;
  model_->base.constDiameter = cbConstDiameter->isChecked();
  InputChanged(this);
}

void TfrmMain::cbBlendClick() {
  if (updating_) return;
  model_->base.blend = cbBlend->isChecked();
  InputChanged(this);
}

void TfrmMain::rbConeOrRoofTopClick() {
  // The apex slider is usable only for a cone. InputChanged runs whatever updating_ holds, because
  // this handler has no guard.
  tbApex->setEnabled(rbCone->isChecked());
  InputChanged(this);
}

void TfrmMain::cbScallopsClick() {
  if (updating_) return;
  const bool on = cbScallops->isChecked();
  model_->base.scallops = on;
  cbCustomScallops->setEnabled(on);
  // The size edits are editable only when scallops are on and the custom box is also ticked.
  const bool sizes = on && cbCustomScallops->isChecked();
  edScallopU->setEnabled(sizes);
  edScallopV->setEnabled(sizes);
  // Scallop changes bypass InputChanged: the milling results are cleared and a history step is
  // recorded directly.
  results_->ClearResults(true);
  HistoryRecord();
}

void TfrmMain::cbCustomScallopsClick() {
  if (updating_) return;
  BASE& b = model_->base;
  const bool on = cbCustomScallops->isChecked();
  b.customScallops = on;
  edScallopU->setEnabled(on);
  edScallopV->setEnabled(on);
  if (on) {
    // Turning custom sizes on reloads them from the settings. The defaults are multiples of the
    // current tool radius. The values are written into the edits under updating_, so their change
    // handlers neither clamp nor record them.
    const double r = cnc.toolRadius;
    b.scallopU = reg_Get(regkey::ScallopsU, regdef::ScallopsUPerToolRadius * r);
    b.scallopV = reg_Get(regkey::ScallopsV, regdef::ScallopsVPerToolRadius * r);
    updating_ = true;
    SetLength(edScallopU, b.scallopU);
    SetLength(edScallopV, b.scallopV);
    updating_ = false;
  }
  results_->ClearResults(true);
  HistoryRecord();
}

// The typed size is kept in the edit as typed; the record and the setting get at least the
// smallest area the cutter can clean.
void TfrmMain::edScallopUChange() {
  if (updating_) return;
  // For refused text, Checked marks the edit and returns the record's current value; the early
  // return below then leaves the record and the setting untouched.
  const double typed = Checked(edScallopU, "scallopU");
  ShowRefusedInput();
  if (chk_IsMarked(edScallopU)) return;
  // Example: with a tool radius of 3, a typed 20 is stored as 30 in the record and the setting,
  // while the edit still shows 20.
  const double v = std::max(typed, 10.0 * cnc.toolRadius);
  model_->base.scallopU = v;
  reg_Set(regkey::ScallopsU, v);
  results_->ClearResults(true);
  HistoryRecord();
}

void TfrmMain::edScallopVChange() {
  if (updating_) return;
  const double typed = Checked(edScallopV, "scallopV");
  ShowRefusedInput();
  if (chk_IsMarked(edScallopV)) return;
  // The across-channel floor is half the along-channel one: with a tool radius of 3, a typed 10 is
  // stored as 15.
  const double v = std::max(typed, 5.0 * cnc.toolRadius);
  model_->base.scallopV = v;
  reg_Set(regkey::ScallopsV, v);
  results_->ClearResults(true);
  HistoryRecord();
}

void TfrmMain::panSetColor(int row) {
  // The colour is picked through View_GetColor, which is handed to ch_Color as a callback taking
  // r, g and b by reference. UpdateChannelColors then repaints all eight swatches from the record.
  ch_Color(row, model_->base,
           [](double& r, double& g, double& b) { return View_GetColor(r, g, b); });
  UpdateChannelColors();
  InputChanged(this);
}

bool TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Only Ctrl counts: Ctrl+Shift+A zooms all as Ctrl+A does.
  if (!(modifiers & Qt::ControlModifier)) return false;
  // The result says whether the view buttons took the key; false leaves the key to normal
  // handling.
  return viewButtons_->HandleCtrlKey(key);
}

void TfrmMain::mnuViewClick() {
  // Re-reads all three switches from the view state, so the check marks match it both when the
  // menu opens and after a toggle.
  mnuViewGrid->setChecked(view_ShowGrid());
  mnuViewPoints->setChecked(view_ShowPathPoints());
  mnuViewRender->setChecked(view_RenderSurfaces());
}

void TfrmMain::mnuViewGridClick() {
  // Toggle, resync the marks, then redraw so the change shows at once.
  view_ToggleGrid();
  mnuViewClick();
  View_Redraw();
}

void TfrmMain::mnuViewPointsClick() {
  view_TogglePathPoints();
  mnuViewClick();
  View_Redraw();
}

void TfrmMain::mnuViewRenderClick() {
  view_ToggleRender();
  mnuViewClick();
  View_Redraw();
}
