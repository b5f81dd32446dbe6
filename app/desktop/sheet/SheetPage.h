#pragma once
// The setup sheet laid out on one A4 page: title, the part with its tool paths and the
// junction sketch across the top, the sections in two columns below.
#include <QByteArray>
#include <QImage>

#include "app/desktop/sheet/SheetContent.h"

// The page as PDF bytes; `sketch` may be a null image (no junction).
QByteArray sheet_Pdf(const SHEET_CONTENT& content, const QImage& part, const QImage& sketch);
