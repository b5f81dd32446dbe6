/*
 * Paints a junction's top view into a QImage: a ring with degree ticks, the centre line of each
 * enabled channel from the ring to the +X outlet, and a disc at a cone's apex. SKETCH holds one
 * painter for the whole drawing and maps centred, y-up coordinates to pixels, and R comes from the
 * picture's width.
 */
#include "app/desktop/view/JunctionSketch.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

#include "model/Base.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sketch coordinates: origin at the picture's centre, y upwards, whole pixels.
class SKETCH {
 public:
  SKETCH(QImage& image) : p_(&image), w_(image.width()), h_(image.height()) {}
  QPainter& P() { return p_; }
  int W() const { return w_; }
  QPoint Pt(double x, double y) const {
    // Offsets are truncated toward zero before they are added, so 2.9 and -2.9 both move 2 pixels.
    return QPoint(w_ / 2 + static_cast<int>(x), h_ / 2 - static_cast<int>(y));
  }
  void Line(double x0, double y0, double x1, double y1) { p_.drawLine(Pt(x0, y0), Pt(x1, y1)); }
  // Text centred on the sketch point.
  void BText(int x, int y, const QString& text) {
    const QFontMetrics fm = p_.fontMetrics();
    const int w = fm.horizontalAdvance(text), h = fm.height();
    const QRect box(w_ / 2 + x - w / 2, h_ / 2 - y - h / 2, w, h);
    // The box is filled with the current brush, which DrawCompass sets to the background, so ticks
    // under a label are covered.
    p_.fillRect(box, p_.brush());
    p_.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  }

 private:
  QPainter p_;
  int w_, h_;
};

QPen Pen(const QColor& c, int width) {
  QPen pen(c);
  pen.setWidth(width);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

void DrawCenterline(SKETCH& s, const BASE& base, const CHANNEL& channel, int R) {
  const double phi = channel.angle * kPi / 180.0;
  double a = 0.0, b = 0.0;
  // The straight ends exist only for a straight pipe, as percentages of R: an inlet of 20 at R 170
  // gives 34 pixels. Otherwise the red and green lines have no length.
  if (base.straightPipe) {
    a = base.inletPct / 100.0 * R;
    b = base.outletPct / 100.0 * R;
  }
  const double c = std::cos(phi), sn = std::sin(phi);
  s.P().setPen(Pen(Qt::red, 5));
  s.Line(c * R, sn * R, c * (R - a), sn * (R - a));
  s.P().setPen(Pen(Qt::blue, 5));
  QPolygon curve;
  for (int i = 0; i <= 100; ++i) {
    const double t = i / 100.0;
    // A quadratic Bézier with its middle control point at the centre: t = 0 is the inner end of
    // the inlet and t = 1 the outlet point (R - b, 0), drawn through 101 points.
    const double x = t * t * (R - b) + c * (1 - t) * (1 - t) * (R - a);
    const double y = sn * (1 - t) * (1 - t) * (R - a);
    curve << s.Pt(x, y);
  }
  s.P().drawPolyline(curve);
  s.P().setPen(Pen(Qt::green, 5));
  s.Line(R - b, 0, R, 0);
  s.P().setPen(Pen(Qt::black, 1));
}

}  // namespace

bool DrawCompass(QImage& image, const BASE& base, const QColor& background) {
  if (base.type != BT_Junction) return false;
  // Returns true without drawing, because the base is still a junction.
  if (image.isNull()) return true;
  SKETCH s(image);
  QPainter& p = s.P();
  const int W = image.width(), H = image.height();
  // For a width of 400, R is 170. Ticks run from R - 5 to R + 5, and the labels every 20 degrees
  // sit at R + 15, with angles counted anticlockwise from +X.
  const int R = W / 2 - 30;
  p.setPen(Pen(Qt::black, 1));
  p.setBrush(background);
  p.fillRect(0, 0, W, H, background);
  // The ring: its box runs from 30 to 2 (W/2) - 30 across, R about the centre down.
  p.drawEllipse(QRect(QPoint(30, H / 2 - R), QPoint(2 * (W / 2) - 30 - 1, H / 2 + R - 1)));
  for (int h = 0; h < 360; h += 10) {
    const double phi = h * kPi / 180.0;
    const double c = std::cos(phi), sn = std::sin(phi);
    s.Line(c * (W / 2 - 35), sn * (W / 2 - 35), c * (W / 2 - 25), sn * (W / 2 - 25));
    if (h % 20 == 0)
      s.BText(static_cast<int>(c * (W / 2 - 15)), static_cast<int>(sn * (W / 2 - 15)),
              QString::number(h));
  }
  for (const CHANNEL& ch : base.channel)
    if (ch.enabled) DrawCenterline(s, base, ch, R);
  if (base.baseShape == BS_Cone) {
    p.setBrush(Qt::yellow);
    const QPoint c = s.Pt(static_cast<int>(R * base.apexPosition), 0);
    p.drawEllipse(QRect(c - QPoint(8, 8), c + QPoint(8, 8)));
  }
  return true;
}
