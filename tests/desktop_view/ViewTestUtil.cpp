/*
 * Helpers for the view tests: they reset the global View record, build a sample prebench, map
 * world points to picture pixels and compare pixel colours per channel. Project reads View's
 * stored modelview, projection and viewport, so it gives meaningful pixels only after a draw has
 * filled them.
 */
#include "tests/desktop_view/ViewTestUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cam/Cnc.h"
#include "tests/support/TestSupport.h"

namespace viewtest {

void ResetView() {
  // Zeroing first means any field the two calls below do not set is zero rather than left over
  // from an earlier test.
  std::memset(&View, 0, sizeof View);
  View_SetDefaults(View);
  View_StartState(View);
  View.perspective = 0;
  View.renderMode = VIEW_RENDER_SURFACES;
}

std::unique_ptr<CPrebenchModel> LoadSample(const std::string& name) {
  cnc.LoadCncParmDefaults();
  auto model = std::make_unique<CPrebenchModel>();
  model->milling.stepOver = cnc.stepOver;
  model->milling.toolRadius = cnc.toolRadius;
  model->milling.cuttingLength = cnc.cuttingLength;
  // A nonzero result from Open, or a rebuild not reported as Rebuilt, gives nullptr.
  if (model->Open(testsupport::SourcePath("samples/" + name))) return nullptr;
  PREBENCH_INPUT input = model->SetData(true);
  if (model->InputChanged(&input) != MODEL_REBUILD::Rebuilt) return nullptr;
  return model;
}

void Project(const CVec3& p, double& column, double& row) {
  const double in[4] = {p.x, p.y, p.z, 1.0};
  double eye[4], clip[4];
  // The matrices are read column-major: row r, column c sits at index 4*c + r.
  for (int r = 0; r < 4; ++r)
    eye[r] = View.modelview[r] * in[0] + View.modelview[4 + r] * in[1] +
             View.modelview[8 + r] * in[2] + View.modelview[12 + r] * in[3];
  for (int r = 0; r < 4; ++r)
    clip[r] = View.projection[r] * eye[0] + View.projection[4 + r] * eye[1] +
              View.projection[8 + r] * eye[2] + View.projection[12 + r] * eye[3];
  // Window coordinates have their origin in the lower left corner of the lower left pixel.
  const double wx = (clip[0] / clip[3] + 1.0) / 2.0 * View.viewport[2];
  const double wy = (clip[1] / clip[3] + 1.0) / 2.0 * View.viewport[3];
  // The half pixel moves to pixel centres: normalised x 0 in a 320-wide viewport gives wx 160, so
  // column 159.5; the row is flipped because picture rows count from the top.
  column = wx - 0.5;
  row = View.viewport[3] - wy - 0.5;
}

QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

bool SameColour(const QColor& a, const QColor& b, int tol) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

bool ColourNear(const QImage& image, int x, int y, const QColor& c, int radius, int tol) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      // Pixels outside the picture are skipped, so near an edge only the part of the square inside
      // it is checked.
      if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
      if (SameColour(Pixel(image, px, py), c, tol)) return true;
    }
  return false;
}

QColor FromDoubles(const double* rgb) {
  return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                          static_cast<float>(rgb[2]));
}

}  // namespace viewtest
