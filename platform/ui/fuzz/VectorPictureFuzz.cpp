// Hostile vector pictures, as a workbook file on disk may hold them: the bytes are played onto
// a small image and onto a recording of their own, or refused, and nothing else happens; also with
// their checksum made right, so that every record is checked and played.
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "ui/VectorPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "VectorPictureFuzz";
  static char* argv[] = {name, nullptr};
  static const auto application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
  const QByteArray given(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The bytes as given, and with their checksum made right, so that the records are reached.
  QByteArray summed = given;
  if (summed.size() >= 6) qToBigEndian<quint16>(qChecksum(QByteArrayView(summed).sliced(6)), summed.data() + 4);
  for (const QByteArray& bytes : {given, summed}) {
    const QSize frame = ui::recordedFrame(bytes);
    QImage image(64, 48, QImage::Format_RGB32);
    QPainter painter(&image);
    const bool played = ui::playPicture(painter, bytes, QRectF(2, 2, 60, 44));
    painter.end();
    if (played == frame.isEmpty() || played != ui::refusedPicture(bytes).isEmpty()) std::abort();
    // Played into a recording of its own, it keeps that recording's frame.
    const QByteArray again =
        ui::recordPicture(QSize(30, 20), [&](QPainter& p) { ui::playPicture(p, bytes, QRectF(0, 0, 30, 20)); });
    if (ui::recordedFrame(again) != QSize(30, 20)) std::abort();
  }
  return 0;
}
