/*
 * Converts custom colours between QColor and the lines the settings store keeps, and runs the
 * colour dialog. View_GetColor loads the stored lines into QColorDialog's custom colours and opens
 * the dialog at the given 0..1 colour. Only if the user accepts does it write all the custom
 * colours back and return the picked colour as 0..1 components.
 */
#include "app/desktop/view/ViewColor.h"

#include <QApplication>
#include <QColorDialog>

#include "app/desktop/view/ViewWidget.h"
#include "core/Reg.h"
#include "core/RegKeys.h"

bool View_ParseCustomColorLine(const QString& line, QColor& out) {
  const int eq = line.indexOf('=');
  if (eq < 0) return false;
  // For example, "ColorA=0000FF" gives bgr 0x0000FF, which is red 255, green 0, blue 0.
  const QString hex = line.mid(eq + 1).trimmed();
  if (hex.size() != 6) return false;
  bool ok = false;
  const uint bgr = hex.toUInt(&ok, 16);
  if (!ok) return false;
  out = QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
               static_cast<int>((bgr >> 16) & 0xFF));
  return true;
}

QString View_CustomColorLine(int index, const QColor& color) {
  // Red goes in the low byte, so pure red comes out as "0000FF".
  const uint bgr = static_cast<uint>(color.blue()) << 16 | static_cast<uint>(color.green()) << 8 |
                   static_cast<uint>(color.red());
  return QString("Color") + QChar('A' + index) + "=" +
         QString("%1").arg(bgr, 6, 16, QChar('0')).toUpper();
}

bool View_GetColor(double& r, double& g, double& b) {
  for (int i = 0; i < regkey::CustomColorCount; ++i) {
    const std::string line = reg_Get(regkey::CustomColor(i), regkey::CustomColorDefault(i));
    QColor c;
    if (View_ParseCustomColorLine(QString::fromStdString(line), c))
      QColorDialog::setCustomColor(i, c);
  }
  // Truncates after scaling, so 1.0 becomes 255 and 0.5 becomes 127.
  const auto byte = [](double v) { return static_cast<int>(v * 255.0) & 0xFF; };
  QColorDialog dialog(QColor(byte(r), byte(g), byte(b)), QApplication::activeWindow());
  dialog.setObjectName("ColorDialog");
  // Qt's own dialog always shows its custom colours; a native one could not be driven by tests.
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  // On cancel nothing is saved and r, g, b keep their values.
  if (dialog.exec() != QDialog::Accepted) return false;
  for (int i = 0; i < regkey::CustomColorCount; ++i)
    reg_Set(regkey::CustomColor(i),
            View_CustomColorLine(i, QColorDialog::customColor(i)).toStdString());
  const QColor c = dialog.selectedColor();
  if (c.red() == 0 && c.green() == 0 && c.blue() == 0) {
    // A picked pure black is kept as the darkest grey above it.
    r = g = b = 1.0 / 255.0;
  } else {
    r = c.red() / 255.0;
    g = c.green() / 255.0;
    b = c.blue() / 255.0;
  }
  return true;
}
