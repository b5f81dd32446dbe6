#pragma once
// The 2D top view of a junction below the input pages.
#include <QColor>
#include <QImage>

struct BASE;

// Draws the sketch of `base` into `image` (its size is the picture's size) on `background`;
// false when the prebench is not a junction (the caller hides the picture).
bool DrawCompass(QImage& image, const BASE& base, const QColor& background);
