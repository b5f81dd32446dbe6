// vornbase-manual-pdf MANUAL.md OUT.pdf: typesets the user manual as a PDF with Qt's own
// Markdown reader and PDF writer, so the build needs no other tool. Pictures are looked up
// beside the Markdown file; a missing picture leaves its caption and nothing else.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <cstdio>

namespace {

// Scales every picture down to the text width (keeping its aspect ratio) and drops the ones
// that cannot be loaded, which would otherwise print as a broken-image box.
void FitPictures(QTextDocument& doc, double textWidth) {
  struct Picture {
    int position, length;
    QTextImageFormat format;
  };
  QList<Picture> pictures;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.isValid() && f.charFormat().isImageFormat()) {
        pictures.append({f.position(), f.length(), f.charFormat().toImageFormat()});
      }
    }
  }
  // Back to front, so that removing one does not move the ones still to do.
  for (auto p = pictures.rbegin(); p != pictures.rend(); ++p) {
    QTextCursor c(&doc);
    c.setPosition(p->position);
    c.setPosition(p->position + p->length, QTextCursor::KeepAnchor);
    const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(p->format.name()));
    const QImage image = res.value<QImage>();
    if (image.isNull()) {
      std::fprintf(stderr, "vornbase-manual-pdf: picture %s not found, left out\n",
                   qPrintable(p->format.name()));
      c.removeSelectedText();
      continue;
    }
    QTextImageFormat format = p->format;
    const double width = std::min<double>(textWidth, image.width());
    format.setWidth(width);
    format.setHeight(width * image.height() / image.width());
    c.setCharFormat(format);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (QString(argv[1]) == "--help" || QString(argv[1]) == "-h")) {
    std::printf(
        "Usage: vornbase-manual-pdf MANUAL.md OUT.pdf\n\n"
        "Typesets the Markdown manual (pictures relative to its folder) as an A4 PDF.\n");
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "Usage: vornbase-manual-pdf MANUAL.md OUT.pdf\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString input = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);

  QFile in(input);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "vornbase-manual-pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString markdown = QString::fromUtf8(in.readAll());

  // Written under a temporary name and renamed, so a failed run leaves no half PDF.
  const QString temp = output + ".part";
  {
    QPdfWriter writer(temp);
    writer.setTitle("Help on VORN Base");
    writer.setCreator("VORN Base");
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));

    QTextDocument doc;
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(input).absolutePath() + "/"));
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.0);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);
    // Lay the text out on the page in points (1/72 inch), the unit the fonts use.
    const QRectF page = writer.pageLayout().paintRect(QPageLayout::Point);
    doc.setPageSize(page.size());
    FitPictures(doc, page.width() - 2 * doc.documentMargin());
    doc.print(&writer);
  }
  QFile::remove(output);
  if (!QFileInfo(temp).isFile() || QFileInfo(temp).size() == 0 || !QFile::rename(temp, output)) {
    QFile::remove(temp);
    std::fprintf(stderr, "vornbase-manual-pdf: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
