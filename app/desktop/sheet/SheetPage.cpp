#include "app/desktop/sheet/SheetPage.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace {

constexpr int kDpi = 300;
int Mm(double mm) { return static_cast<int>(mm / 25.4 * kDpi + 0.5); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

class PAGE {
 public:
  explicit PAGE(QPainter& p) : p_(p) {}

  void SetFont(double points, bool bold) {
    QFont f("DejaVu Sans");
    f.setPointSizeF(points);
    f.setBold(bold);
    p_.setFont(f);
  }
  int LineHeight() const { return QFontMetrics(p_.font(), p_.device()).height(); }

  // Text in a box of width w at (x, y), cut short with an ellipsis when it does not fit.
  void Text(int x, int y, int w, const QString& text, Qt::Alignment align = Qt::AlignLeft) {
    const QFontMetrics fm(p_.font(), p_.device());
    const QString shown = fm.elidedText(text, Qt::ElideMiddle, w);
    p_.drawText(QRect(x, y, w, fm.height()), align | Qt::AlignVCenter, shown);
  }

  // Draws one section at (x, y) in a column of width w; returns the y below it.
  int Section(int x, int y, int w, const SHEET_SECTION& s) {
    SetFont(10.5, true);
    Text(x, y, w, Q(s.title));
    y += LineHeight();
    p_.setPen(QPen(Qt::darkGray, Mm(0.25)));
    p_.drawLine(x, y, x + w, y);
    p_.setPen(Qt::black);
    y += Mm(1.0);
    SetFont(8.5, false);
    const int line = LineHeight();
    const size_t n = std::max<size_t>(
        s.columns.size(), s.cells.empty() ? 1 : static_cast<size_t>(s.cells.front().size()));
    // Label/value rows: the label takes two fifths; tables: each number column a fifth, set
    // right, the first column (a file name, say) the rest.
    std::vector<int> widths;
    if (s.columns.empty()) {
      widths = {w * 2 / 5, w - w * 2 / 5};
    } else {
      widths.assign(n, w / 5);
      widths[0] = w - static_cast<int>(n - 1) * (w / 5);
    }
    auto row = [&](const std::vector<std::string>& cells, bool bold) {
      SetFont(8.5, bold);
      // A row with a label only is a line of text across the column.
      if (s.columns.empty() && cells.size() == 2 && cells[1].empty()) {
        Text(x, y, w, Q(cells[0]));
        y += line;
        return;
      }
      int cx = x;
      for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
        const Qt::Alignment align = !s.columns.empty() && i > 0 ? Qt::AlignRight : Qt::AlignLeft;
        Text(cx, y, widths[i] - Mm(1.5), Q(cells[i]), align);
        cx += widths[i];
      }
      y += line;
    };
    if (!s.columns.empty()) row(s.columns, true);
    for (const auto& cells : s.cells) row(cells, false);
    return y + Mm(4.0);
  }

 private:
  QPainter& p_;
};

// The picture scaled to fit the box, centred, with a thin frame round the box.
void DrawPicture(QPainter& p, const QRect& box, const QImage& image) {
  p.setPen(QPen(Qt::lightGray, Mm(0.2)));
  p.drawRect(box);
  if (image.isNull()) return;
  const QSize size = image.size().scaled(box.size() - QSize(Mm(2), Mm(2)), Qt::KeepAspectRatio);
  const QRect target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                     size.width(), size.height());
  p.drawImage(target, image);
}

}  // namespace

QByteArray sheet_Pdf(const SHEET_CONTENT& content, const QImage& part, const QImage& sketch) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    writer.setResolution(kDpi);
    writer.setTitle(Q("Setup sheet " + content.title));
    writer.setCreator("VORN Base");
    QPainter p(&writer);
    PAGE page(p);
    const int W = p.viewport().width();
    int y = 0;

    page.SetFont(18, true);
    page.Text(0, y, W * 2 / 3, Q(content.title));
    page.SetFont(9, false);
    page.Text(W / 3, y, W - W / 3, Q(content.subtitle), Qt::AlignRight);
    page.SetFont(18, true);
    y += page.LineHeight();
    page.SetFont(9, false);
    page.Text(0, y, W, "Setup sheet");
    y += page.LineHeight() + Mm(2);

    const int pictureHeight = Mm(95);
    const int sketchWidth = sketch.isNull() ? 0 : Mm(70);
    const int gap = sketch.isNull() ? 0 : Mm(4);
    DrawPicture(p, QRect(0, y, W - sketchWidth - gap, pictureHeight), part);
    if (!sketch.isNull())
      DrawPicture(p, QRect(W - sketchWidth, y, sketchWidth, pictureHeight), sketch);
    y += pictureHeight + Mm(6);

    p.setPen(Qt::black);
    // The part's numbers on the left, the machining on the right.
    const int columnWidth = (W - Mm(8)) / 2;
    int left = y, right = y;
    for (const SHEET_SECTION& s : content.sections) {
      if (s.machining)
        right = page.Section(W - columnWidth, right, columnWidth, s);
      else
        left = page.Section(0, left, columnWidth, s);
    }
  }
  buffer.close();
  return bytes;
}
