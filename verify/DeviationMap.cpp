/*
 * Turns a checked program's grid of deviations (stock height less part height, mm) into a top-view
 * image with a legend. verify_DeviationColour sorts one deviation into one of six bands.
 * verify_Legend names the same bands in the same order, with lengths in mm or inches.
 * verify_DeviationMap shrinks the report's square grid to at most `size` pixels a side and colours
 * each pixel by the worst cell under it. It then draws the title, the legend swatches and the grid
 * step and size to the right of the map.
 */
#include "verify/DeviationMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kGouge = 0xD62728, kWithin = 0x2CA02C, kThin = 0x9ECAE1, kLeft = 0x4292C6,
                   kThick = 0x08306B, kNoPart = 0xDDDDDD, kPaper = 0xFFFFFF, kInk = 0x000000;
constexpr double kThinLimit = 0.1, kLeftLimit = 1.0;  // mm

// Metric lengths print with %g; otherwise the value is divided by 25.4 and printed to four
// significant digits, so 1.0 mm gives "0.03937 IN".
std::string Length(double mm, bool metric) {
  char b[32];
  if (metric)
    std::snprintf(b, sizeof b, "%g MM", mm);
  else
    std::snprintf(b, sizeof b, "%.4g IN", mm / 25.4);
  return b;
}

}  // namespace

// The tests run in band order, so the first bound that holds picks the colour. With tolerance
// 0.05, d = 0.5 falls past 0.1 and gives kLeft. A tolerance above 0.1 leaves the thin band
// unreachable.
uint32_t verify_DeviationColour(double d, double tolerance) {
  if (std::isnan(d)) return kNoPart;
  if (d < -tolerance) return kGouge;
  if (d <= tolerance) return kWithin;
  if (d <= kThinLimit) return kThin;
  if (d <= kLeftLimit) return kLeft;
  return kThick;
}

std::vector<DEVIATION_BAND> verify_Legend(double tolerance, bool metric) {
  return {{kGouge, "CUT INTO THE PART OVER " + Length(tolerance, metric)},
          {kWithin, "WITHIN " + Length(tolerance, metric)},
          {kThin, "STOCK LEFT UP TO " + Length(kThinLimit, metric)},
          {kLeft, "STOCK LEFT UP TO " + Length(kLeftLimit, metric)},
          {kThick, "STOCK LEFT OVER " + Length(kLeftLimit, metric)},
          {kNoPart, "NO PART"}};
}

RGB_IMAGE verify_DeviationMap(const VERIFY_REPORT& rep, double tolerance, bool metric, int size) {
  const int n = std::max(rep.nx, 1);
  // Each pixel covers a square of cells, rounded up. For n = 2500 and size = 800, each pixel takes
  // 4 cells, which gives a map of 625 pixels.
  const int cellsPerPixel = std::max(1, (n + size - 1) / size);
  const int mapSize = (n + cellsPerPixel - 1) / cellsPerPixel;
  const int legendWidth = 360, margin = 16;
  // The image is at least 260 pixels tall, so the legend has room beside a small map.
  RGB_IMAGE img(mapSize + legendWidth + 3 * margin, std::max(mapSize, 260) + 2 * margin, kPaper);
  for (int py = 0; py < mapSize; ++py)
    for (int px = 0; px < mapSize; ++px) {
      // The worst cell under the pixel: any cut into the part shows, else the most stock.
      double worst = std::nan(""), deepest = 0.0;
      bool gouge = false;
      for (int j = 0; j < cellsPerPixel; ++j)
        for (int i = 0; i < cellsPerPixel; ++i) {
          const int ci = px * cellsPerPixel + i;
          // Grid row 0 is drawn at the bottom of the image.
          const int cj = (n - 1) - (py * cellsPerPixel + j);  // +Y up
          // When n is not a multiple of cellsPerPixel, the last pixels reach past the grid; those
          // cells are skipped.
          if (ci >= rep.nx || cj < 0 || rep.deviation.empty()) continue;
          const double d = rep.deviation[static_cast<size_t>(cj) * rep.nx + ci];
          if (std::isnan(d)) continue;
          // Keeps the most negative deviation below the tolerance.
          if (d < -tolerance && (!gouge || d < deepest)) gouge = true, deepest = d;
          if (std::isnan(worst) || d > worst) worst = d;
        }
      // A pixel with no measured cell stays NaN and gets the no-part colour.
      img.Set(margin + px, margin + py, verify_DeviationColour(gouge ? deepest : worst, tolerance));
    }
  int y = margin;
  const int x = 2 * margin + mapSize;
  img.Text(x, y, "PROGRAM CHECK, TOP VIEW", kInk, 2);
  y += 30;
  for (const DEVIATION_BAND& b : verify_Legend(tolerance, metric)) {
    img.Fill(x, y, 24, 16, b.colour);
    img.Text(x + 32, y + 4, b.text, kInk, 1);
    y += 24;
  }
  y += 8;
  char line[96];
  std::snprintf(line, sizeof line, "GRID %s, %d X %d", Length(rep.step, metric).c_str(), rep.nx,
                rep.ny);
  img.Text(x, y, line, kInk, 1);
  return img;
}
