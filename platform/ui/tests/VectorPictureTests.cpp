/*
 * Tests painter calls recorded as bytes and played onto images and recording print devices.
 * Recordings go through refusedPicture, recordedFrame and playPicture, which must agree: one with
 * a reason for refusal has an empty frame and plays nothing. Damaged input comes either from
 * recordingOf, which builds a stream record by record with writers such as pen, polyline and path,
 * or from a real recording cut or altered at the end. recordingOf and the loop that changes bytes
 * both set a correct checksum, so the sum cannot be the reason for a refusal.
 */
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ui/Printing.h"
#include "ui/VectorPicture.h"
#include "uitesting/UiTest.h"

namespace ui {
namespace {

// The base makes the QApplication that the fonts and pixmaps here need. Inside namespace ui,
// testing means ui::testing, so GoogleTest's own names are written with a leading ::.
class VectorPictureTest : public testing::UiTest {
 protected:
  // A black frame line round a 40 × 20 frame, and a text.
  static QByteArray framed() {
    return recordPicture(QSize(40, 20), [](QPainter& painter) {
      // Width 0 makes a cosmetic pen, one pixel wide at any scale, so the stretched edges can be
      // checked at exact pixels.
      painter.setPen(QPen(Qt::black, 0));
      // 39 × 19 puts the right and bottom lines at x 39 and y 19, still inside the 40 × 20 frame.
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
  // 40 × 20 onto 80 × 40 is a factor of 2 from (50, 25), so the right line at x 39 lands at 50 + 2
  // × 39 = 128.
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
    // A text turned into outlines would not arrive as a text record, so only that kind with the
    // whole string counts; the frame line may arrive as any of three kinds.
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
    // 1440 twips are one inch, so the left edge lies dpi dots in and the top dpi / 2. The target
    // is two inches by one, of which the frame line spans 39/40 and 19/20: with 600 across and 300
    // down, 1170 by 285 dots.
    EXPECT_NEAR(drawn.left(), dpi, 1) << dpi;
    EXPECT_NEAR(drawn.top(), dpi / 2, 1) << dpi;
    EXPECT_NEAR(drawn.width(), 2 * dpi * 39 / 40, 1) << dpi;
    EXPECT_NEAR(drawn.height(), dpi / 2 * 19 / 20, 1) << dpi;
  }
}

TEST_F(VectorPictureTest, BytesThatAreNoRecordingPlayNothing) {
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  // Bytes without the QPIC mark, then the mark alone, then the mark with too few bytes after it
  // for a header and frame.
  for (const char* bytes : {"", "\x89PNG\r\n", "QPIC", "QPICtruncated"}) {
    EXPECT_FALSE(playPicture(painter, bytes, QRectF(0, 0, 10, 10))) << bytes;
    EXPECT_TRUE(recordedFrame(bytes).isEmpty()) << bytes;
  }
}

// A recording of records written here, with the header, the frame and the end as a recording has them.
QByteArray recordingOf(const std::vector<std::pair<quint8, std::function<void(QDataStream&)>>>& records) {
  // An empty recording supplies the stream version of the Qt in use, so that the pens, fonts and
  // images written here are laid out as in a real recording.
  const QByteArray empty = recordPicture(QSize(40, 20), [](QPainter&) {});
  const quint16 version = qFromBigEndian<quint16>(empty.constData() + 6);
  QByteArray bytes;
  QDataStream s(&bytes, QIODevice::WriteOnly);
  s.setVersion(version);
  s.writeRawData("QPIC", 4);
  // The first 0 holds the checksum's place at bytes 4 and 5; the version follows at 6.
  s << quint16(0) << version << quint16(0) << quint8(30) << quint8(4);
  // The frame's corner and size, then the number of records with the end record counted too: one
  // record given makes 2.
  s << qint32(0) << qint32(0) << qint32(40) << qint32(20) << quint32(records.size() + 1);
  for (const auto& [command, write] : records) {
    QByteArray content;
    QDataStream c(&content, QIODevice::WriteOnly);
    c.setVersion(version);
    write(c);
    s << command;
    // A length byte of 255 announces a 32-bit length, so content of exactly 255 bytes already
    // needs the long form: 254 takes one length byte, 255 takes five.
    if (content.size() < 255)
      s << quint8(content.size());
    else
      s << quint8(255) << quint32(content.size());
    s.writeRawData(content.constData(), static_cast<int>(content.size()));
  }
  s << quint8(31) << quint8(0);
  // Comes last, since the sum covers everything from byte 6 to the end.
  qToBigEndian<quint16>(qChecksum(QByteArrayView(bytes).sliced(6)), bytes.data() + 4);
  return bytes;
}

// Ordered comparisons with NaN are false, so a test for values above a limit would let it pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The name becomes part of the test's name, so it must be unique and hold no blanks or
// punctuation.
struct HostileRecord {
  const char* name;
  quint8 command;
  std::function<void(QDataStream&)> write;
};

// A pen as this Qt writes one, with its width, dashes and a brush of the given style.
std::function<void(QDataStream&)> pen(double width, std::vector<double> dashes = {}, quint8 brushStyle = 1) {
  // Captures by value, since the writer runs after the arguments of pen are gone.
  return [=](QDataStream& s) {
    s << quint16(dashes.empty() ? Qt::SolidLine : Qt::CustomDashLine) << false << width << brushStyle
      << QColor(Qt::black) << QTransform() << 2.0 << quint32(dashes.size());
    for (double d : dashes) s << d;
    s << 0.0 << false;
  };
}

// The count is written as given, however many values follow: a count of 2 needs four numbers, x
// and y of each point, and with three the record ends early.
std::function<void(QDataStream&)> polyline(quint32 count, std::vector<double> values) {
  return [=](QDataStream& s) {
    s << count;
    for (double v : values) s << v;
  };
}

// Each element gets the point (1, 2), as only the count and the kinds vary. In QPainterPath's
// numbering 0 moves, 1 draws a line and 2 starts a curve, which two elements of kind 3 must
// follow; 0, 2, 1 breaks that rule.
std::function<void(QDataStream&)> path(qint32 count, std::vector<qint32> types) {
  return [=](QDataStream& s) {
    s << count;
    for (qint32 t : types) s << t << 1.0 << 2.0;
    s << qint32(0) << qint32(0);
  };
}

class HostilePicture : public VectorPictureTest, public ::testing::WithParamInterface<HostileRecord> {};

// Each record that would make the player read past its record, allocate without bound, read a
// value never written or draw without end is refused with a reason before anything plays; the
// same record with sound values plays (the first case of each kind below).
TEST_P(HostilePicture, IsRefusedBeforeAnythingPlays) {
  const HostileRecord& c = GetParam();
  const QByteArray bytes = recordingOf({{c.command, c.write}});
  EXPECT_FALSE(refusedPicture(bytes).isEmpty());
  EXPECT_TRUE(recordedFrame(bytes).isEmpty());
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  EXPECT_FALSE(playPicture(painter, bytes, QRectF(0, 0, 40, 20)));
  painter.end();
  QImage white(40, 20, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(image, white) << "nothing was drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Records, HostilePicture,
    ::testing::Values(
        HostileRecord{"PolylineCountBeyondItsRecord", 12, polyline(0x7fffffff, {1, 2, 3, 4})},
        HostileRecord{"PolylineCoordinateNaN", 12, polyline(2, {1, 2, kNaN, 4})},
        HostileRecord{"PolylineCoordinateHuge", 12, polyline(2, {1, 2, 1e300, 4})},
        HostileRecord{"PolylineShort", 12, polyline(2, {1, 2, 3})},
        HostileRecord{"PathCountBeyondItsRecord", 25, path(0x7fffffff, {0, 1})},
        HostileRecord{"PathNegativeCount", 25, path(-1, {})},
        HostileRecord{"PathCurveWithoutControlPoints", 25, path(3, {0, 2, 1})},
        HostileRecord{"PathOfNoKind", 25, path(2, {0, 7})}, HostileRecord{"PenWidthHuge", 46, pen(1e300)},
        HostileRecord{"PenWidthNegative", 46, pen(-1)}, HostileRecord{"PenDashesEndless", 46, pen(1, {1e-9, 1e-9})},
        HostileRecord{"PenDashCountBeyondItsRecord", 46,
                      [](QDataStream& s) {
                        // Claims 2^30 dashes and writes none; at 8 bytes each, room made for them
                        // by the count alone would take 8 GiB.
                        s << quint16(Qt::CustomDashLine) << false << 1.0 << quint8(1) << QColor(Qt::black)
                          << QTransform() << 2.0 << quint32(0x40000000);
                      }},
        HostileRecord{"BrushOfTexture", 47, [](QDataStream& s) { s << quint8(Qt::TexturePattern) << QColor(); }},
        HostileRecord{"TransformHuge", 55, [](QDataStream& s) { s << QTransform(1e200, 0, 0, 1, 0, 0) << false; }},
        HostileRecord{"TransformPerspective", 55,
                      [](QDataStream& s) { s << QTransform(1, 0, 0.5, 0, 1, 0, 0, 0, 1) << false; }},
        HostileRecord{"FontHuge", 45,
                      [](QDataStream& s) {
                        QFont font("Sans");
                        font.setPointSizeF(1e9);
                        s << font;
                      }},
        HostileRecord{"RegionCountBeyondItsRecord", 61,
                      [](QDataStream& s) { s << quint32(12) << qint32(10) << quint32(0x10000000) << qint8(1); }},
        HostileRecord{"RestoreWithoutSave", 33, [](QDataStream&) {}},
        HostileRecord{"OpacityNaN", 66, [](QDataStream& s) { s << kNaN; }},
        HostileRecord{"RecordOfNoKind", 99, [](QDataStream& s) { s << quint32(1); }},
        HostileRecord{"RecordLongerThanItsContent", 43, [](QDataStream& s) { s << 1.0 << 2.0 << 3.0; }},
        HostileRecord{"ImageTooLarge", 18,
                      [](QDataStream& s) {
                        s << QRectF(0, 0, 1, 1) << QImage(5000, 1, QImage::Format_RGB32) << QRectF(0, 0, 1, 1)
                          << quint32(0);
                      }},
        HostileRecord{"ImageNoPng", 18,
                      [](QDataStream& s) {
                        s << QRectF(0, 0, 1, 1) << qint32(1) << quint64(0x1234) << QRectF(0, 0, 1, 1) << quint32(0);
                      }},
        HostileRecord{"ImageChunkBeyondItsRecord", 17,
                      [](QDataStream& s) {
                        s << QRectF(0, 0, 1, 1) << qint32(1);
                        // The signature is a right one, so the fault lies in the first chunk: its
                        // length claims 2^31 - 1 bytes, but the record ends after the chunk's
                        // type.
                        s.writeRawData("\x89PNG\r\n\x1a\n", 8);
                        s << quint32(0x7fffffff);
                        s.writeRawData("IHDR", 4);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// The records written here as a recording writes them pass the check and play.
TEST_F(VectorPictureTest, SoundRecordsWrittenHerePlay) {
  // The line comes before the rotation, so it stays level at y 10; at width 3 it covers 8.5 to
  // 11.5 and blackens pixel row 10. Record 33, refused when alone, is accepted here because 32
  // precedes it.
  const QByteArray bytes = recordingOf({{46, pen(3)},
                                        {12, polyline(2, {0, 10, 40, 10})},
                                        {25, path(2, {0, 1})},
                                        {61, [](QDataStream& s) { s << QRegion(0, 0, 40, 20) << qint8(1); }},
                                        {55, [](QDataStream& s) { s << QTransform().rotate(90) << false; }},
                                        {45, [](QDataStream& s) { s << QFont("Sans", 8); }},
                                        {32, [](QDataStream&) {}},
                                        {33, [](QDataStream&) {}}});
  EXPECT_EQ(refusedPicture(bytes), QString());
  EXPECT_EQ(recordedFrame(bytes), QSize(40, 20));
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  EXPECT_TRUE(playPicture(painter, bytes, QRectF(0, 0, 40, 20)));
  painter.end();
  EXPECT_EQ(image.pixel(20, 10), qRgb(0, 0, 0)) << "the line across the middle";
}

// What the painter records of every kind of drawing plays: the check refuses nothing a recording holds.
TEST_F(VectorPictureTest, EveryKindOfDrawingRecordedPlays) {
  const std::vector<std::pair<const char*, std::function<void(QPainter&)>>> drawings = {
      {"dashed lines",
       [](QPainter& p) {
         p.setPen(QPen(Qt::red, 2, Qt::DashDotLine, Qt::RoundCap, Qt::MiterJoin));
         // Ends far outside the 40 × 20 frame, which must not get a recording refused.
         p.drawLine(QPointF(0, 0), QPointF(300, 200));
         p.drawLines(std::vector<QLineF>{{0, 5, 10, 5}, {0, 8, 10, 8}}.data(), 2);
       }},
      {"shapes",
       [](QPainter& p) {
         p.setBrush(QBrush(Qt::blue, Qt::Dense4Pattern));
         p.drawRect(QRectF(1, 1, 20, 10));
         p.drawEllipse(QRectF(5, 5, 30, 20));
         p.drawRoundedRect(QRectF(2, 2, 30, 15), 3, 3);
         const QPointF points[] = {{0, 0}, {10, 5}, {5, 15}};
         p.drawPolygon(points, 3);
         p.drawPolyline(points, 3);
         p.fillRect(QRectF(0, 0, 5, 5), Qt::green);
       }},
      {"curves",
       [](QPainter& p) {
         QPainterPath path;
         path.moveTo(0, 0);
         path.cubicTo(10, 20, 30, -5, 40, 10);
         path.closeSubpath();
         p.drawPath(path);
       }},
      {"clips and state",
       [](QPainter& p) {
         p.save();
         // The empty path would clip everything away, but setClipRect replaces it, and the region
         // then narrows the clip to x 2 to 20 and y 2 to 12. The line passes through (10, 5), so
         // even at half opacity it marks the image.
         p.setClipPath(QPainterPath());
         p.setClipRect(QRectF(2, 2, 30, 10));
         p.setClipRegion(QRegion(0, 0, 20, 20), Qt::IntersectClip);
         p.setOpacity(0.5);
         p.setRenderHint(QPainter::Antialiasing);
         p.setBackgroundMode(Qt::OpaqueMode);
         p.setBackground(Qt::yellow);
         p.setBrushOrigin(3, 4);
         p.drawLine(0, 0, 40, 20);
         p.restore();
       }},
      {"images",
       [](QPainter& p) {
         QImage image(3, 2, QImage::Format_RGB32);
         image.fill(Qt::blue);
         p.drawImage(QRectF(1, 1, 30, 15), image);
         p.drawPixmap(QRectF(5, 5, 10, 10), QPixmap::fromImage(image), QRectF(0, 0, 3, 2));
       }},
      {"texts",
       [](QPainter& p) {
         p.setFont(QFont("DejaVu Sans", 9, QFont::Bold, true));
         p.drawText(QPointF(2, 12), "C 1s 284.8 eV");
         // After the turn the text runs upwards: its 18 × 10 box covers x 20 to 30 and y 0 to 18
         // of the frame.
         p.translate(20, 18);
         p.rotate(-90);
         p.drawText(QRectF(0, 0, 18, 10), Qt::AlignCenter, "Pk02");
       }},
  };
  for (const auto& [name, draw] : drawings) {
    const QByteArray bytes = recordPicture(QSize(40, 20), draw);
    EXPECT_EQ(refusedPicture(bytes), QString()) << name;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(playPicture(painter, bytes, QRectF(0, 0, 40, 20))) << name;
    painter.end();
    QImage white(40, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_NE(image, white) << name << ": something was drawn";
  }
}

// A recording cut short anywhere, or with any one byte changed and its checksum made right again,
// is refused or plays; it never plays what the check did not read.
TEST_F(VectorPictureTest, ACutOrChangedRecordingIsRefusedOrPlays) {
  const QByteArray whole = framed();
  for (qsizetype cut = 0; cut < whole.size(); ++cut) EXPECT_FALSE(refusedPicture(whole.first(cut)).isEmpty()) << cut;
  QImage image(40, 20, QImage::Format_RGB32);
  QPainter painter(&image);
  // Skips the ten bytes before the first record: mark, checksum, version and the 16 bits after it.
  for (qsizetype at = 10; at < whole.size(); ++at) {
    QByteArray changed = whole;
    changed[at] = static_cast<char>(changed[at] ^ 0xA5);
    qToBigEndian<quint16>(qChecksum(QByteArrayView(changed).sliced(6)), changed.data() + 4);
    // Either outcome will do for a changed byte, but playing must succeed exactly when no reason
    // for refusal is given.
    EXPECT_EQ(playPicture(painter, changed, QRectF(0, 0, 40, 20)), refusedPicture(changed).isEmpty()) << at;
  }
}

}  // namespace
}  // namespace ui
