/*
 * Encodes the picture as PNG in memory first, so a failed encoding writes nothing; a nonzero
 * result from div_WriteFileAtomic is a failure.
 */
#include "app/desktop/view/PictureFile.h"

#include <QBuffer>
#include <QByteArray>

#include "core/FileIO.h"

bool pic_SavePng(const QImage& image, const std::string& path, std::string& error) {
  QByteArray png;
  QBuffer buffer(&png);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    error = "cannot write '" + path + "': the picture could not be encoded as PNG";
    return false;
  }
  return !div_WriteFileAtomic(path, png.constData(), static_cast<size_t>(png.size()), &error);
}
