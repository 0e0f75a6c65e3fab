/*
 * Fills an image with one colour and encodes it through a QBuffer that writes into the returned
 * array.
 */
#include "core/pictures_encode.h"

#include <QBuffer>
#include <QImage>

QByteArray encodedPicture(const char *format, QColor colour, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}
