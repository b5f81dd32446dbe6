// The Wire Export page: Prebench DXF, Channel DXF and the channel offset edit.
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include "app/desktop/commands/CommandHost.h"
#include "app/desktop/commands/FileDialogs.h"
#include "app/desktop/commands/MainCommands.h"
#include "app/desktop/commands/PrebenchDxfDialog.h"
#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/FrontEnd.h"
#include "core/Units.h"
#include "export/Dxf.h"
#include "export/Wire.h"
#include "model/PrebenchModel.h"

void MainCommands::butPrebenchDXFClick() {
  if (busy_) return;
  BASE& b = host_.Model().base;
  TfrmPrebenchDXF dialog(host_.Window());
  // The dialog works on the model's base together with its wire channel.
  dialog.Run(b, ch_WireChannel(b));
}

void MainCommands::butChannelContourClick() {
  CMillingResults& results = host_.Results();
  if (busy_ || results.calculating) return;
  if (SayRefused()) return;
  BASE& b = host_.Model().base;
  const auto* edit = host_.Window()->findChild<QLineEdit*>("edChannelOffset");
  // The offset is typed in display units and converted to millimetres; with no edit named
  // edChannelOffset, the stored channelOffset is used.
  const double offset = edit ? Units_2mm(edit->text().toStdString()) : b.channelOffset;
  // Set for the whole run so other commands refuse meanwhile. It is cleared after RunGuarded
  // returns, whichever way the lambda leaves.
  results.calculating = true;
  RunGuarded([&] {
    std::vector<DCRV3> contour;
    // The reason has been shown (offset not above 0, aborted, contour not found).
    const bool failed = ch_ChannelContour(b, cnc, offset, contour);
    if (failed) return;
    // The contour is stored and framed before the save dialog, so it stays shown even if saving is
    // cancelled.
    host_.WireContour() = contour;
    host_.FrameAll();
    FILE_DIALOG d;
    d.title = "Save Channel Contour";
    d.filter = "Channel Contour file in DXF-format (*.DXF)";
    d.defaultSuffix = "DXF";
    const QString file = cmd_AskFileName(host_.Window(), d);
    if (file.isEmpty()) return;
    QCoreApplication::processEvents();
    Crv2 points;
    // Only x, y and the flag go into the 2D curve; the z of each point is dropped.
    for (const DCRV3& p : contour) points.push_back(DCRV{p.x, p.y, p.flag});
    ch_WireToUnits(points, Metric);
    if (mf_2DXF(file.toStdString(), points, Metric)) {
      eah_Message("Can't write file:\n" + file.toStdString());
    }
  });
  results.calculating = false;
  host_.Redraw();
}

void MainCommands::edChannelOffsetChange() {
  if (busy_) return;
  // A new offset makes the shown contour stale, so it is cleared rather than recomputed.
  host_.WireContour().clear();
  host_.Redraw();
}
