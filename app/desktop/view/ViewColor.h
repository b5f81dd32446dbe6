#pragma once
// The colour dialog's custom-colour lines as the settings store keeps them:
// "ColorA=BBGGRR" (name, '=', six hexadecimal digits in blue, green, red byte order).
#include <QColor>
#include <QString>

// The colour of one line; false (and `out` untouched) when the line has no valid colour.
bool View_ParseCustomColorLine(const QString& line, QColor& out);
// The line of custom colour `index` (0..15, letters A..P) holding `color`.
QString View_CustomColorLine(int index, const QColor& color);
