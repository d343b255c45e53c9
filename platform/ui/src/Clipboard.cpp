/*
 * Puts text or a painted picture on the system clipboard and reads them back. A picture is painted
 * twice by the same callback, once into a PNG and once into an SVG, so the callback must give the
 * same drawing each time.
 */
#include "ui/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSvgGenerator>

namespace ui::clipboard {

QByteArray pngBytes(QSize size, const std::function<void(QPainter&)>& paint) {
  QImage image(size, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so it is filled before anything is painted.
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    paint(painter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray svgBytes(QSize size, const std::function<void(QPainter&)>& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  {
    // The painter must end before the bytes are returned, since the generator completes the
    // document then.
    QPainter painter(&generator);
    paint(painter);
  }
  return bytes;
}

void setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QString text() { return QGuiApplication::clipboard()->text(); }

void setPicture(QSize size, const std::function<void(QPainter&)>& paint) {
  auto* data = new QMimeData;
  data->setData(kPngType, pngBytes(size, paint));
  data->setData(kSvgType, svgBytes(size, paint));
  // The clipboard takes ownership of the data object.
  QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray picture(const char* type) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data ? data->data(type) : QByteArray();
}

}  // namespace ui::clipboard
