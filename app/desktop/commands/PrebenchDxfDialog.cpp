/*
 * Builds the Prebench DXF dialog in code. Run stores the caller's record and channel, fills the
 * read-only labels and the clearance height through FormShow, and shows the dialog modally. Save
 * DXF writes the edited clearance height back into the record, builds the wire profile and asks
 * for a file. It then converts the points to the display units and writes the DXF. WrittenFile
 * then tells the caller whether a file was saved.
 */
#include "app/desktop/commands/PrebenchDxfDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/desktop/commands/FileDialogs.h"
#include "core/FrontEnd.h"
#include "core/Units.h"
#include "export/Dxf.h"
#include "export/Wire.h"
#include "model/Base.h"

namespace {

// Shows up to 15 significant digits without padding, so 12.5 shows as 12.5.
QString Num(double v) { return QString::number(v, 'g', 15); }
// Shows a length held in millimetres in the current units, as Units_curr formats it.
QString Len(double mm) { return QString::fromStdString(Units_curr(mm)); }
// Gives " mm" with a space in metric and an inch mark otherwise, as in "Diameter: 50 mm" or
// "Diameter: 2"".
QString Unit() { return Metric ? " mm" : "\""; }

}  // namespace

TfrmPrebenchDXF::TfrmPrebenchDXF(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPrebenchDXF");
  setWindowTitle("Prebench DXF");
  auto* layout = new QVBoxLayout(this);
  auto* inherited = new QLabel("Inherited from Main", this);
  inherited->setObjectName("Label1");
  QFont bold = inherited->font();
  bold.setBold(true);
  inherited->setFont(bold);
  layout->addWidget(inherited);
  auto label = [&](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    layout->addWidget(l);
    return l;
  };
  // Each label is appended to the vertical layout as it is made, so this order is the order on
  // screen.
  lblPrebenchDiameter = label("lblPrebenchDiameter");
  lblPrebenchApexHeight = label("lblPrebenchApexHeight");
  lblChannelDraftAngle = label("lblChannelDraftAngle");
  lblChannelType = label("lblChannelType");
  lblBlend = label("lblBlend");

  auto* form = new QFormLayout;
  lblCleranceHeight = new QLabel(this);
  lblCleranceHeight->setObjectName("lblCleranceHeight");
  edCleranceHeight = new QLineEdit(this);
  edCleranceHeight->setObjectName("edCleranceHeight");
  form->addRow(lblCleranceHeight, edCleranceHeight);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  butMakeDXF = new QPushButton("Save DXF", this);
  butMakeDXF->setObjectName("butMakeDXF");
  butMakeDXF->setToolTip("Calculate and save DXF path");
  // As the default button, Save DXF is pressed by Enter, also from the height edit.
  butMakeDXF->setDefault(true);
  butCancel = new QPushButton("Cancel", this);
  butCancel->setObjectName("butCancel");
  buttons->addStretch();
  buttons->addWidget(butMakeDXF);
  buttons->addWidget(butCancel);
  layout->addLayout(buttons);
  connect(butMakeDXF, &QPushButton::clicked, this, &TfrmPrebenchDXF::butMakeDXFClick);
  connect(butCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// written_ is cleared so WrittenFile reports this run only. base_ keeps pointing at the caller's
// record, which Save DXF changes.
int TfrmPrebenchDXF::Run(BASE& base, int channel) {
  base_ = &base;
  channel_ = channel;
  written_.clear();
  FormShow();
  return exec();
}

void TfrmPrebenchDXF::FormShow() {
  const BASE& b = *base_;
  lblPrebenchDiameter->setText("Prebench Diameter: " + Len(2 * b.radius) + Unit());
  // apexByAngle chooses which of the two apex values is shown: the angle in degrees or the height
  // in length units.
  lblPrebenchApexHeight->setText(b.apexByAngle
                                     ? "Prebench Apex Angle: " + Num(b.apexAngle) + " deg"
                                     : "Prebench Apex Height: " + Len(b.apexHeight) + Unit());
  lblChannelDraftAngle->setText("Channel Draft Angle: " + Num(b.draftAngle) + " deg");
  // Only types 1, 2 and 3 have their own names; any other value, 0 included, shows as Full.
  const char* type = b.channelType == 1   ? "Half"
                     : b.channelType == 2 ? "Three quarter"
                     : b.channelType == 3 ? "Custom height"
                                          : "Full";
  lblChannelType->setText(QString("Channel Type: ") + type);
  lblBlend->setText(QString("Blend Inlet with Outlet: ") + (b.blend ? "yes" : "no"));
  lblCleranceHeight->setText(QString("Clerance Height (h)") + (Metric ? " [mm]" : " [\"]"));
  edCleranceHeight->setText(Len(b.clearanceHeight));
}

void TfrmPrebenchDXF::butMakeDXFClick() {
  BASE& b = *base_;
  // The typed height is converted to millimetres and stored in the record before the profile is
  // made. It stays there even when the profile fails or the file dialog is cancelled.
  b.clearanceHeight = Units_2mm(edCleranceHeight->text().toStdString());
  Crv2 points;
  // A nonzero result means the cross-section could not be built. The dialog is then rejected
  // without asking for a file.
  if (ch_Wire(b, channel_, points)) {
    eah_Message("The channel's cross-section cannot be made (draft angle of 90 degrees or more)");
    reject();
    return;
  }
  FILE_DIALOG d;
  d.title = "Save Prebench Contour";
  d.filter = "Prebench Contour file in DXF-format (*.DXF)";
  d.defaultSuffix = "DXF";
  const QString file = cmd_AskFileName(this, d);
  if (!file.isEmpty()) {
    // The points are converted to the display units only after a file was chosen, just before
    // writing.
    ch_WireToUnits(points, Metric);
    if (mf_2DXF(file.toStdString(), points, Metric)) {
      eah_Message("Can't write file:\n" + file.toStdString());
    } else {
      written_ = file;
    }
  }
  // Accepted whether a file was written, cancelled or failed to write. Callers tell these apart by
  // WrittenFile.
  accept();
}
