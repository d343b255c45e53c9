#include <QImage>

#include "ui/Printing.h"
#include "ui/VectorPicture.h"
#include "uitesting/UiTest.h"

namespace ui {
namespace {

class VectorPictureTest : public testing::UiTest {
 protected:
  // A black frame line round a 40 × 20 frame, and a text.
  static QByteArray framed() {
    return recordPicture(QSize(40, 20), [](QPainter& painter) {
      painter.setPen(QPen(Qt::black, 0));
      painter.drawRect(QRectF(0, 0, 39, 19));
      painter.drawText(QPointF(5, 15), "C 1s");
    });
  }
};

TEST_F(VectorPictureTest, TheRecordingKeepsItsFrameWhateverIsDrawnInIt) {
  EXPECT_EQ(recordedFrame(framed()), QSize(40, 20));
  const QByteArray small = recordPicture(QSize(300, 200), [](QPainter& p) { p.drawLine(10, 10, 20, 20); });
  EXPECT_EQ(recordedFrame(small), QSize(300, 200));
}

TEST_F(VectorPictureTest, PlayedOntoALargerRectangleItIsStretchedThere) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  ASSERT_TRUE(playPicture(painter, framed(), QRectF(50, 25, 80, 40)));
  painter.end();
  EXPECT_EQ(image.pixel(50, 45), qRgb(0, 0, 0)) << "left edge at x 50";
  EXPECT_EQ(image.pixel(90, 25), qRgb(0, 0, 0)) << "top edge at y 25";
  EXPECT_EQ(image.pixel(128, 45), qRgb(0, 0, 0)) << "right edge 80 further";
  EXPECT_EQ(image.pixel(20, 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(150, 90), qRgb(255, 255, 255));
}

TEST_F(VectorPictureTest, TextsStayTextsOnThePrinter) {
  RecordingPrintDevice device(QSizeF(210, 297), 600, 600);
  PrintJob job(device);
  job.begin("Page");
  job.drawScaled(QRectF(1440, 1440, 2880, 1440), QSizeF(40, 20),
                 [](QPainter& p) { playPicture(p, framed(), QRectF(0, 0, 40, 20)); });
  job.end();
  bool text = false, rect = false;
  for (const PrintRecord& record : device.records()) {
    text |= record.kind == "text" && record.text == "C 1s";
    rect |= record.kind == "rect" || record.kind == "path" || record.kind == "line";
  }
  EXPECT_TRUE(text);
  EXPECT_TRUE(rect);
}

TEST_F(VectorPictureTest, OnAPrinterItCoversTheTargetAtAnyResolution) {
  for (double dpi : {96.0, 300.0, 600.0}) {
    RecordingPrintDevice device(QSizeF(210, 297), dpi, dpi / 2);
    PrintJob job(device);
    job.begin("Page");
    job.drawScaled(QRectF(1440, 1440, 2880, 1440), QSizeF(40, 20),
                   [](QPainter& p) { playPicture(p, framed(), QRectF(0, 0, 40, 20)); });
    job.end();
    QRectF drawn;
    for (const PrintRecord& record : device.records())
      if (record.kind != "begin" && record.kind != "end" && record.kind != "text") drawn |= record.rect.normalized();
    EXPECT_NEAR(drawn.left(), dpi, 1) << dpi;
    EXPECT_NEAR(drawn.top(), dpi / 2, 1) << dpi;
    EXPECT_NEAR(drawn.width(), 2 * dpi * 39 / 40, 1) << dpi;
    EXPECT_NEAR(drawn.height(), dpi / 2 * 19 / 20, 1) << dpi;
  }
}

TEST_F(VectorPictureTest, BytesThatAreNoRecordingPlayNothing) {
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  for (const char* bytes : {"", "\x89PNG\r\n", "QPIC", "QPICtruncated"}) {
    EXPECT_FALSE(playPicture(painter, bytes, QRectF(0, 0, 10, 10))) << bytes;
    EXPECT_TRUE(recordedFrame(bytes).isEmpty()) << bytes;
  }
}

}  // namespace
}  // namespace ui
