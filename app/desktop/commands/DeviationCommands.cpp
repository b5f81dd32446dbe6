// View > Colour Simulation by Deviation: the simulated stock shown in the colours of the
// program check's legend, measured against the part.
#include <QAction>
#include <QLabel>
#include <QMainWindow>

#include "app/desktop/commands/CommandHost.h"
#include "app/desktop/commands/MainCommands.h"
#include "app/desktop/view/ViewWidget.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "verify/DeviationMap.h"
#include "verify/StockDeviation.h"
#include "verify/Verify.h"

namespace {

constexpr double kTolerance = 0.01;  // mm, as the program check

// Builds one table row per legend band: a swatch filled with the band's colour and the band's text
// in lower case. The colour is written as six hex digits with zero padding, so 0x00FF00 becomes
// #00ff00.
QString LegendHtml() {
  QString html = "<table cellspacing=2>";
  for (const DEVIATION_BAND& b : verify_Legend(kTolerance, Metric)) {
    html +=
        QString(
            "<tr><td style='background-color:#%1'>&nbsp;&nbsp;&nbsp;&nbsp;</td><td>%2</td></tr>")
            .arg(b.colour, 6, 16, QChar('0'))
            .arg(QString::fromStdString(b.text).toLower());
  }
  return html + "</table>";
}

}  // namespace

void MainCommands::mnuViewDeviationClick() {
  ApplyDeviation();
  host_.Redraw();
}

// The deviation meshes are recomputed only when the simulation mesh differs from the one last
// coloured (deviationOf_), so a redraw or a second toggle reuses them. The scene is given the
// addresses of the member vector and pointer, not copies.
void MainCommands::ApplyDeviation() {
  auto* item = host_.Window()->findChild<QAction*>("mnuViewDeviation");
  const CTriangleMesh* sim = host_.SimulationMesh();
  const bool on = item && item->isChecked() && sim;
  if (!on) {
    deviation_.clear();
    deviationOf_ = nullptr;
    if (legend_) legend_->hide();
    // The item is checked but nothing has been simulated yet. The colours are dropped as when the
    // item is off, and the status bar says why.
    if (item && item->isChecked() && !sim)
      StatusMessage("Simulate Results first: there is no simulated stock to colour.");
    return;
  }
  if (deviationOf_ != sim) {
    STOCK_DEVIATION d = verify_StockDeviation(*sim, simuPlacement_,
                                              verify_PartTriangles(host_.Model().base), kTolerance);
    deviation_ = std::move(d.meshes);
    deviationOf_ = sim;
    StatusMessage(QString::fromStdString(verify_DescribeStock(d, kTolerance, Metric)));
  }
  VIEW_SCENE scene = View_Scene();
  scene.deviation = &deviation_;
  scene.deviationOf = &deviationOf_;
  View_SetScene(scene);
  // The legend label is made once, as a child of the view, and kept. Each call refreshes its text
  // and places it 8 pixels in from the view's lower left corner.
  if (!legend_) {
    legend_ = new QLabel(host_.View());
    legend_->setObjectName("deviationLegend");
    legend_->setAutoFillBackground(true);
    legend_->setMargin(6);
  }
  legend_->setText(LegendHtml());
  legend_->adjustSize();
  legend_->move(8, host_.View()->height() - legend_->height() - 8);
  legend_->show();
  legend_->raise();
}
