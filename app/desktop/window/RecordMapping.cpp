// Record <-> controls: SetData writes the prebench record into the input controls, GetData
// reads them back through the model's input rules, UpdateUnits relabels for the unit switch.
// Nothing here calls back into the change cycle or the edit history, so the undo steps and
// the page handlers can both build on these pieces.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include "app/desktop/dialogs/AccessibleNames.h"
#include "app/desktop/dialogs/CheckedInput.h"
#include "app/desktop/view/JunctionSketch.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/App.h"
#include "app/desktop/window/MainWindow.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/Units.h"
#include "model/BaseFields.h"
#include "model/PrebenchModel.h"

namespace {

// Moves values between the prebench record in model_->base and the side panel controls. SetData
// copies the CNC tool settings into the model, lets the model derive a PREBENCH_INPUT from the
// record, and fills every control under updating_. GetData works the other way: it reads each edit
// through Checked into a PREBENCH_INPUT in millimetres and hands that to the model. Checked marks
// refused text on its edit and falls back to the record's value; ShowRefusedInput puts the first
// refusal in the status bar. UpdateUnits relabels for the display unit and ends in SetData, so
// every length is rewritten in the new unit.
QString Suffix() { return QString::fromStdString(Units_Suffix()); }

// Plain numbers (angles, percentages): general format, up to 15 significant digits.
QString NumberText(double v) { return QString::number(v, 'g', 15); }

// A radio button set or cleared without its group forcing another one on.
void SetRadio(QRadioButton* rb, bool on) {
  if (rb->isChecked() == on) return;
  if (!on) {
    // Qt ignores setChecked(false) on the checked button of an auto-exclusive group, so
    // exclusivity is lifted for the call and then restored.
    rb->setAutoExclusive(false);
    rb->setChecked(false);
    rb->setAutoExclusive(true);
  } else {
    rb->setChecked(true);
  }
}

}  // namespace

void TfrmMain::SetLength(QLineEdit* edit, double mm) {
  // Units_curr formats a millimetre value in the current display unit; every length edit is
  // written through here.
  edit->setText(QString::fromStdString(Units_curr(mm)));
}

void TfrmMain::SetApexLabel() {
  // 0 and 100 get named ends; any other value reads as a percentage, e.g. 40 gives "Prebench Apex
  // 40%".
  const int p = tbApex->value();
  if (p == 0)
    lblApex->setText("Prebench Apex at Center");
  else if (p == 100)
    lblApex->setText("Prebench Apex at Outlet");
  else
    lblApex->setText(QString("Prebench Apex %1%").arg(p));
}

void TfrmMain::UpdateChannelColors() {
  for (int i = 0; i < 8; ++i) {
    const uint32_t packed = ch_PackColor(model_->base.channel[i]);
    // Red is the lowest byte, then green, then blue; e.g. a packed 0x0000FF is pure red.
    const QColor c(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
    panC[i]->setStyleSheet(
        QString("QPushButton { background-color: %1; border: 1px solid #606060; }").arg(c.name()));
    panC[i]->setProperty("swatchColor", c);
  }
}

void TfrmMain::SetData() {
  // The previous flag is restored rather than cleared, so SetData can run inside another guarded
  // section.
  const bool wasUpdating = updating_;
  updating_ = true;
  CPrebenchModel& m = *model_;
  // The model gets the current CNC tool settings before it derives or clamps anything.
  m.milling.stepOver = cnc.stepOver;
  m.milling.toolRadius = cnc.toolRadius;
  m.milling.cuttingLength = cnc.cuttingLength;
  // Applies the silent clamps (block thickness, scallop sizes) to the record.
  const PREBENCH_INPUT in = m.SetData(true);
  const BASE& b = m.base;

  // The page follows the record's type; any type not listed shows the junction page.
  switch (b.type) {
    case BT_DeadEnd: pcType->setCurrentWidget(tsDeadEnd); break;
    case BT_Channel: pcType->setCurrentWidget(tsChannel); break;
    case BT_WireExport: pcType->setCurrentWidget(tsWireExport); break;
    default: pcType->setCurrentWidget(tsJunction); break;
  }
  // Milling is disabled only while the wire export page is shown.
  pcMain->setTabEnabled(pcMain->indexOf(tsMilling), pcType->currentWidget() != tsWireExport);

  SetLength(edDDE, b.deadEndDiameter);
  // The record keeps a radius, and the field shows twice that value.
  SetLength(edBaseDiameter, 2.0 * b.radius);
  cbAngleOrHeight->setCurrentIndex(b.apexByAngle ? 0 : 1);
  if (b.apexByAngle)
    edAngleOrHeight->setText(NumberText(b.apexAngle));
  else
    SetLength(edAngleOrHeight, b.apexHeight);
  edDraftAngle->setText(NumberText(b.draftAngle));
  SetLength(edCylHeight, b.height);
  // The slider position comes from the model's derived input, not straight from the record.
  tbApex->setValue(in.apexTrack);
  SetApexLabel();

  // The radio states also come from the derived input. SetRadio lets a button be cleared even when
  // no other button of its group is set.
  SetRadio(rbCone, in.rbCone);
  SetRadio(rbRoofTop, in.rbRoofTop);
  SetRadio(rbFull, in.rbFull);
  SetRadio(rbThreeQuarter, in.rbThreeQuarter);
  SetRadio(rbHalf, in.rbHalf);
  SetRadio(rbHeight, in.rbHeight);
  // The channel height edit is editable only for the CT_Height channel type.
  edHeight->setEnabled(b.channelType == CT_Height);
  SetLength(edHeight, b.channelHeight);

  cbBlend->setChecked(b.blend);
  cbMillPerimeter->setChecked(b.millPerimeter);
  SetLength(edBlockThickness, b.blockThickness);

  SetLength(edChannelOffset, b.channelOffset);
  edInletPct->setText(NumberText(b.inletPct));
  edOutletPct->setText(NumberText(b.outletPct));
  cbStraightPipe->setChecked(b.straightPipe);
  cbConstDiameter->setChecked(b.constDiameter);
  // The straight pipe box governs these five controls, as in InletOutletRun.
  for (QWidget* w : {static_cast<QWidget*>(edInletPct), static_cast<QWidget*>(edOutletPct),
                     static_cast<QWidget*>(lblInletPct), static_cast<QWidget*>(lblOutletPct),
                     static_cast<QWidget*>(cbConstDiameter)})
    w->setEnabled(b.straightPipe);

  cbScallops->setChecked(b.scallops);
  cbCustomScallops->setChecked(b.customScallops);
  cbCustomScallops->setEnabled(b.scallops);
  // Here the size edits follow the custom box alone.
  edScallopU->setEnabled(b.customScallops);
  edScallopV->setEnabled(b.customScallops);
  SetLength(edScallopU, b.scallopU);
  SetLength(edScallopV, b.scallopV);

  SetLength(edD, b.outletDiameter);
  // Each of the eight inlet rows gets its box, diameter, angle and drop; the edits are enabled by
  // the box.
  for (int i = 0; i < 8; ++i) {
    const CHANNEL& c = b.channel[i];
    cb[i]->setChecked(c.enabled);
    SetLength(edDn[i], c.diameter);
    edVn[i]->setText(NumberText(c.angle));
    SetLength(edEn[i], c.drop);
    edDn[i]->setEnabled(c.enabled);
    edVn[i]->setEnabled(c.enabled);
    edEn[i]->setEnabled(c.enabled);
  }
  UpdateChannelColors();
  // The controls show the record again: nothing is refused any more.
  for (QLineEdit* e : sidePanel_->findChildren<QLineEdit*>()) chk_Mark(e, {});
  ShowRefusedInput();
  dlg_NameControls(this);
  updating_ = wasUpdating;
}

double TfrmMain::Checked(QLineEdit* edit, const char* field, bool length, double scale) {
  // The field's rules are looked up in base_Fields by name. length and scale are passed on to
  // describe how the edit's text relates to the record field.
  const CHECKED_FIELD f = chk_Field(base_Fields(), field, length, scale);
  double value = 0.0;
  // An empty reason means the text was accepted and value is filled; a non-empty reason becomes a
  // mark on the edit.
  const QString why = chk_Read(edit->text(), f, value);
  chk_Mark(edit, why);
  if (why.isEmpty()) return value / scale;
  // The record keeps its last good value until the text is mended.
  return chk_RecordValue(&model_->base, f);
}

void TfrmMain::GetData() {
  // Nothing is read back while code fills the controls, so half-written controls never reach the
  // record.
  if (updating_) return;
  CPrebenchModel& m = *model_;
  m.milling.stepOver = cnc.stepOver;
  m.milling.toolRadius = cnc.toolRadius;
  m.milling.cuttingLength = cnc.cuttingLength;
  // Everything is handed over in millimetres; the display unit only matters for reading.
  PREBENCH_INPUT in;
  in.metric = true;
  in.baseDiameter = Checked(edBaseDiameter, "radius", true, 0.5);
  in.apexByAngle = cbAngleOrHeight->currentIndex() == 0;
  // The same edit is read under the angle rules or the height rules, depending on the mode; the
  // angle is not read as a length.
  in.angleOrHeight = in.apexByAngle ? Checked(edAngleOrHeight, "apexAngle", false)
                                    : Checked(edAngleOrHeight, "apexHeight");
  in.cylHeight = Checked(edCylHeight, "height");
  in.apexTrack = tbApex->value();
  in.draftAngle = Checked(edDraftAngle, "draftAngle", false);
  in.scallops = cbScallops->isChecked();
  in.rbFull = rbFull->isChecked();
  in.rbHalf = rbHalf->isChecked();
  in.rbThreeQuarter = rbThreeQuarter->isChecked();
  in.rbHeight = rbHeight->isChecked();
  // The channel height edit's enabled state is refreshed on every read.
  edHeight->setEnabled(in.rbHeight);
  in.channelHeight = Checked(edHeight, "channelHeight");
  // m.GetData can change in.blockThickness; comparing with this copy afterwards shows whether it
  // was clamped.
  const double typedThickness = Checked(edBlockThickness, "blockThickness");
  in.blockThickness = typedThickness;
  in.inletPct = Checked(edInletPct, "inletPct", false);
  in.outletPct = Checked(edOutletPct, "outletPct", false);
  in.outletDiameter = Checked(edD, "outletDiameter");
  in.blend = cbBlend->isChecked();
  in.millPerimeter = cbMillPerimeter->isChecked();
  in.rbCone = rbCone->isChecked();
  in.rbRoofTop = rbRoofTop->isChecked();
  in.channelOffset = Checked(edChannelOffset, "channelOffset");
  in.deadEndDiameter = Checked(edDDE, "deadEndDiameter");
  for (int i = 0; i < 8; ++i) {
    const std::string p = "channel[" + std::to_string(i) + "].";
    in.inlet[i].enabled = cb[i]->isChecked();
    in.inlet[i].diameter = Checked(edDn[i], (p + "diameter").c_str());
    in.inlet[i].angle = Checked(edVn[i], (p + "angle").c_str(), false);
    in.inlet[i].drop = Checked(edEn[i], (p + "drop").c_str());
  }
  // Refusals are reported before the model sees the input. Refused fields carry the record's
  // current values, so they leave the record as it was.
  ShowRefusedInput();
  m.GetData(in);
  // A marked edit keeps its refused text so it can be mended.
  if (in.blockThickness != typedThickness && !chk_IsMarked(edBlockThickness)) {
    // Clamped to the cutting length: the field shows what the record now holds.
    updating_ = true;
    SetLength(edBlockThickness, m.base.blockThickness);
    updating_ = false;
  }
}

QString TfrmMain::RefusedInput() const { return chk_FirstRefused(sidePanel_); }

void TfrmMain::ShowRefusedInput() {
  const QString refused = RefusedInput();
  // A refusal stays in the status bar. With none, the bar is cleared only if it still shows the
  // refusal this method put there, so other messages are not wiped.
  if (!refused.isEmpty())
    statusBar()->showMessage(refused);
  else if (!shownRefusal_.isEmpty() && statusBar()->currentMessage() == shownRefusal_)
    statusBar()->clearMessage();
  shownRefusal_ = refused;
}

void TfrmMain::UpdateUnits() {
  // The labels change under updating_. The flag is dropped again before SetData, which sets and
  // restores it itself.
  updating_ = true;
  const QString s = Suffix();
  lblDrop->setText("Drop" + s);
  lblDiameter->setText("Diameter" + s);
  lblBaseDiameter->setText("Prebench diameter" + s);
  lblCylHeight->setText("Prebench height" + s);
  // Only item 1, the height, carries a unit suffix.
  cbAngleOrHeight->setItemText(1, "Apex Height" + s);
  // The height is rewritten in the new unit here, and SetData below writes it again.
  if (!model_->base.apexByAngle) SetLength(edAngleOrHeight, model_->base.apexHeight);
  lblBlockThickness->setText("Block thickness" + s);
  lblDropDE->setText("Drop" + s);
  lblDiameterDE->setText("Diameter" + s);
  lblChannelOffset->setText("Channel offset" + s);
  lblScallopU->setText("Along channel" + s);
  lblScallopV->setText("Across channel" + s);
  updating_ = false;
  SetData();
}

void TfrmMain::TypeDependentControls() {
  const int32_t type = model_->base.type;
  const int ioTab = pcMain->indexOf(tsInletOutlet);
  // For dead ends the inlet/outlet tab and the blend box are hidden. The outlet diameter and
  // constant diameter box are enabled only while blend is set in the record.
  pcMain->setTabVisible(ioTab, type != BT_DeadEnd);
  cbBlend->setVisible(type != BT_DeadEnd);
  cbConstDiameter->setEnabled(model_->base.blend);
  edD->setEnabled(model_->base.blend);
  // Channels have no apex: all apex controls and the cone/roof choice are disabled, and the cone
  // is forced on.
  const bool hasApex = type != BT_Channel;
  for (QWidget* w : {static_cast<QWidget*>(cbAngleOrHeight), static_cast<QWidget*>(edAngleOrHeight),
                     static_cast<QWidget*>(tbApex), static_cast<QWidget*>(edCylHeight),
                     static_cast<QWidget*>(rbCone), static_cast<QWidget*>(rbRoofTop)})
    w->setEnabled(hasApex);
  if (!hasApex) {
    const bool wasUpdating = updating_;
    updating_ = true;  // the forced "Conical base" is no user edit of its own
    rbCone->setChecked(true);
    updating_ = wasUpdating;
  }
}

void TfrmMain::DrawSketch() {
  // The image is filled with the panel's window colour, so the sketch background matches the
  // panel.
  QImage image(imgSketch->size(), QImage::Format_ARGB32_Premultiplied);
  const QColor background = sidePanel_->palette().color(QPalette::Window);
  image.fill(background);
  // The sketch is hidden when sketchFits_ is false or DrawCompass returns false.
  if (sketchFits_ && DrawCompass(image, model_->base, background)) {
    imgSketch->setPixmap(QPixmap::fromImage(image));
    imgSketch->show();
  } else {
    imgSketch->hide();
  }
}

void TfrmMain::SetCaption() {
  // "[*]" is where Qt shows the modified mark.
  setWindowTitle(app_Title() + " [" + projectFileName_ + "][*]");
  // Shows or hides the modified mark at the "[*]" position of the title.
  setWindowModified(modified_);
}
