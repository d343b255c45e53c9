#include "ui/VectorPicture.h"

#include <QPicture>

#include "PictureCheck.h"

namespace ui {
namespace {

// QPicture's data begins with its tag.
constexpr QByteArrayView kTag = "QPIC";

// Only bytes that pass the check reach the player.
bool load(QPicture& picture, QByteArrayView bytes) {
  if (!isRecording(bytes) || !pictureFault(bytes).isEmpty()) return false;
  picture.setData(bytes.data(), static_cast<uint>(bytes.size()));
  return !picture.boundingRect().isEmpty();
}

}  // namespace

QByteArray recordPicture(QSize frame, const std::function<void(QPainter&)>& paint) {
  QPicture picture;
  QPainter painter(&picture);
  // Set before the recording ends, the frame is what the recording keeps, whatever is drawn.
  picture.setBoundingRect(QRect(QPoint(0, 0), frame));
  paint(painter);
  painter.end();
  return QByteArray(picture.data(), picture.size());
}

bool isRecording(QByteArrayView bytes) { return bytes.startsWith(kTag); }

QString refusedPicture(QByteArrayView bytes) { return pictureFault(bytes); }

QSize recordedFrame(QByteArrayView bytes) {
  QPicture picture;
  return load(picture, bytes) ? picture.boundingRect().size() : QSize();
}

bool playPicture(QPainter& painter, QByteArrayView bytes, const QRectF& target) {
  QPicture picture;
  if (!load(picture, bytes)) return false;
  const QRect frame = picture.boundingRect();
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / frame.width(), target.height() / frame.height());
  painter.translate(-frame.topLeft());
  // Playing scales by the device's resolution over the recording's; the target already does.
  if (const QPaintDevice* device = painter.device())
    painter.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                  double(picture.logicalDpiY()) / device->logicalDpiY());
  painter.drawPicture(0, 0, picture);
  painter.restore();
  return true;
}

}  // namespace ui
