#pragma once
// Helpers of the view tests: a prebench built from a sample, a clean view record, and the
// projection of world points to picture pixels computed from the record's matrices.
#include <QColor>
#include <QImage>
#include <memory>
#include <string>

#include "geometry/Vec.h"
#include "model/PrebenchModel.h"
#include "view/View.h"

namespace viewtest {

// A view record with the defaults as the program starts: orthographic, surfaces drawn.
void ResetView();
// The sample project built as the window builds it (tool defaults, input rules, rebuild).
std::unique_ptr<CPrebenchModel> LoadSample(const std::string& name);
// Picture pixel (column from the left, row from the top) of world point p under View's
// stored matrices, in a picture of the viewport's size.
void Project(const CVec3& p, double& column, double& row);
QColor Pixel(const QImage& image, int x, int y);
// Whether some pixel within `radius` of (x, y) has colour c (each channel within tol).
bool ColourNear(const QImage& image, int x, int y, const QColor& c, int radius = 1, int tol = 8);
bool SameColour(const QColor& a, const QColor& b, int tol = 8);
QColor FromDoubles(const double* rgb);

}  // namespace viewtest
