/*
 * Checks the bytes of a recorded QPicture without playing it: pictureFault returns an empty string
 * when they pass, else the reason they do not. The header comes first, with tag, checksum,
 * version, frame and record count. Each record is then cut out by its length and given to
 * RecordCheck, which reads it field by field. Nothing is thrown: a fault stays in the Reader,
 * which then stands at its end, so the code may read on and ask for the fault later. The limits
 * below bound the sizes and counts a recording may ask for.
 */
#include "PictureCheck.h"

#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace ui {
namespace {

constexpr qsizetype kMostBytes = 16 * 1024 * 1024;
constexpr quint32 kMostRecords = 100000;
// Points of a polygon, elements of a path, rectangles of a clip region.
constexpr quint32 kMostPoints = 100000;
constexpr quint32 kMostRects = 1000;
constexpr quint32 kMostDashes = 64;
constexpr quint32 kMostFamilies = 16;
// Distinct font families: each one is looked up among the installed fonts.
constexpr qsizetype kMostDistinctFamilies = 64;
// A text is stored as UTF-16, two bytes a unit, so this allows 4096 units.
constexpr quint32 kMostTextBytes = 2 * 4096;
constexpr int kMostSaves = 64;
constexpr double kMostCoordinate = 1e6;
constexpr double kMostScale = 1e3;
constexpr double kMostWidth = 1e3;
constexpr double kMostFontSize = 500;
constexpr quint16 kMostStretch = 4000;
// The font resolution over the screen's.
constexpr double kMostResolution = 10;
constexpr int kMostFrame = 100000;
constexpr quint32 kMostImageSide = 4096;

// The record codes of the recording format this Qt writes.
enum Command : quint8 {
  kDrawEllipse = 7,
  kDrawPixmap = 17,
  kDrawImage = 18,
  kDrawPolyline = 12,
  kDrawPolygon = 13,
  kDrawTextItem = 21,
  kDrawPath = 25,
  kBegin = 30,
  kEnd = 31,
  kSave = 32,
  kRestore = 33,
  kSetBkColor = 40,
  kSetBkMode = 41,
  kSetBrushOrigin = 43,
  kSetFont = 45,
  kSetPen = 46,
  kSetBrush = 47,
  kSetWMatrix = 55,
  kSetClipRegion = 61,
  kSetClipPath = 62,
  kSetRenderHint = 63,
  kSetCompositionMode = 64,
  kSetClipEnabled = 65,
  kSetOpacity = 66,
};

// Reads big-endian values as the player's stream does; the first fault ends the reading.
class Reader {
 public:
  Reader(const char* data, qsizetype size) : at_(data), end_(data + size) {}

  const QString& fault() const { return fault_; }
  bool failed() const { return !fault_.isEmpty(); }
  qsizetype left() const { return end_ - at_; }
  // Keeps the first fault and moves to the end. Later reads then find nothing and give zeros, and
  // what they refuse does not replace the reason.
  void refuse(const QString& why) {
    if (fault_.isEmpty()) fault_ = why;
    at_ = end_;
  }
  // Does not stop the caller; a loop that runs on a count just read must also look at failed() or
  // use count().
  void require(bool holds, const char* why) {
    if (!holds) refuse(QString::fromLatin1(why));
  }

  const char* skip(qsizetype n) {
    // Compared with what is left before the pointer moves, so it never passes the end; a negative
    // length from a subtraction is refused as well.
    if (n < 0 || n > left()) {
      refuse(QStringLiteral("it ends within a record"));
      return nullptr;
    }
    const char* from = at_;
    at_ += n;
    return from;
  }
  template <class T>
  T number() {
    const char* from = skip(sizeof(T));
    return from ? qFromBigEndian<T>(from) : T{};
  }
  quint8 u8() { return number<quint8>(); }
  quint16 u16() { return number<quint16>(); }
  quint32 u32() { return number<quint32>(); }
  qint32 i32() { return number<qint32>(); }
  double real() {
    const quint64 bits = number<quint64>();
    double value;
    // The bytes are swapped as an integer and then copied, so that no half-swapped value is
    // handled as a double.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A finite value whose size is at most `most`.
  double bounded(double most, const char* what) {
    const double value = real();
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(std::abs(value) <= most)) refuse(QStringLiteral("%1 out of bounds").arg(QLatin1String(what)));
    return value;
  }
  double coordinate() { return bounded(kMostCoordinate, "a coordinate"); }
  // A count of items of `size` bytes each that the rest of the record holds; 0 when refused.
  quint32 count(quint32 most, qsizetype size) {
    const quint32 n = u32();
    // The product is formed in qsizetype, not in 32 bits. Five points of 16 bytes, for example,
    // need 80 bytes left in the record.
    require(n <= most && static_cast<qsizetype>(n) * size <= left(), "a count beyond its record");
    return failed() ? 0 : n;
  }

 private:
  const char* at_;
  const char* end_;
  QString fault_;
};

// Reads the records one by one, each from its own bytes; what a record changes for the next
// (saved states, font families) is kept across them.
class RecordCheck {
 public:
  // The record's fault, also when its content is not read to its end exactly.
  QString read(quint8 command, const char* content, qsizetype length) {
    // The reader is new for each record, so a record cannot read into the next; saves_ and
    // families_ stay as they are.
    r_ = Reader(content, length);
    this->content(command);
    // After a fault nothing is left, so this adds a reason only for a record that was read well
    // but has bytes over.
    r_.require(r_.left() == 0, "a record of the wrong length");
    return r_.failed() ? QStringLiteral("%1, in a record of kind %2").arg(r_.fault()).arg(command) : QString();
  }

 private:
  void point() {
    r_.coordinate();
    r_.coordinate();
  }
  void rect() {
    point();
    point();
  }
  void colour() {
    r_.require(r_.u8() <= QColor::ExtendedRgb, "a colour of no kind");
    // The kind is one byte and is followed by five 16-bit values, 11 bytes in all.
    r_.skip(5 * sizeof(quint16));
  }
  // Reads nine doubles: two rows of two scales and a 0, then the two offsets and a 1. Fixing the
  // third column to 0, 0, 1 leaves affine transforms only.
  void transform() {
    for (int i = 0; i < 2; ++i) {
      r_.bounded(kMostScale, "a scale");
      r_.bounded(kMostScale, "a scale");
      r_.require(r_.real() == 0, "a perspective");
    }
    point();
    r_.require(r_.real() == 1, "a perspective");
  }
  void brush() {
    // Plain colours and patterns; gradients and textures are refused.
    r_.require(r_.u8() <= Qt::DiagCrossPattern, "a brush of gradient or texture");
    colour();
    transform();
  }
  void pen() {
    const unsigned style = r_.u16();
    const unsigned line = Qt::MPenStyle, cap = Qt::MPenCapStyle, join = Qt::MPenJoinStyle;
    // Line, cap and join share one 16-bit value. Each part is masked out and compared with its
    // highest style, and bits outside the three masks must be 0.
    r_.require((style & line) <= Qt::CustomDashLine && (style & cap) <= Qt::RoundCap &&
                   (style & join) <= Qt::SvgMiterJoin && (style & ~(line | cap | join)) == 0,
               "a pen of no style");
    r_.u8();
    r_.require(r_.bounded(kMostWidth, "a pen width") >= 0, "a negative pen width");
    brush();
    r_.bounded(kMostWidth, "a miter limit");
    // A refused count comes back as 0, so the loop below does not run on it.
    const quint32 dashes = r_.count(kMostDashes, sizeof(double));
    double pattern = 0;
    for (quint32 i = 0; i < dashes; ++i) {
      const double dash = r_.bounded(kMostWidth, "a dash");
      r_.require(dash >= 0, "a negative dash");
      pattern += dash;
    }
    // A pattern of nothing, or one so fine that a long line would be endless dashes.
    r_.require(dashes == 0 || pattern >= 1e-2, "a dash pattern too fine");
    r_.coordinate();
    r_.u8();
  }
  QString text() {
    const quint32 bytes = r_.u32();
    // QDataStream writes this length for a null string, and no characters follow it.
    if (bytes == 0xffffffff) return {};
    r_.require(bytes % 2 == 0 && bytes <= kMostTextBytes, "a text too long");
    const char* from = r_.skip(bytes);
    // Also reached after a refused length: the reader is then at its end and cannot skip the
    // bytes, so no string of that size is allocated.
    if (!from) return {};
    QString out(static_cast<qsizetype>(bytes / 2), Qt::Uninitialized);
    for (quint32 i = 0; i < bytes / 2; ++i) out[i] = QChar(qFromBigEndian<quint16>(from + 2 * i));
    return out;
  }
  void family() {
    // The set lasts for the whole recording, so a family named again does not count twice.
    families_.insert(text());
    r_.require(families_.size() <= kMostDistinctFamilies, "too many font families");
  }
  void font() {
    family();
    text();
    const double points = r_.real();
    // A size of -1 means not set, as Qt gives a font either a point size or a pixel size; the
    // pixel size below follows the same rule.
    r_.require(points == -1 || (points > 0 && points <= kMostFontSize), "a font size out of bounds");
    const qint32 pixels = r_.i32();
    r_.require(pixels == -1 || (pixels > 0 && pixels <= kMostFontSize), "a font size out of bounds");
    r_.u8();
    r_.u16();
    const quint16 weight = r_.u16();
    r_.require(weight >= 1 && weight <= 1000, "a font weight out of bounds");
    r_.u8();
    r_.require(r_.u16() <= kMostStretch, "a font stretch out of bounds");
    r_.u8();
    for (int spacing = 0; spacing < 2; ++spacing)
      r_.require(std::abs(r_.i32()) <= kMostFontSize * 64, "a font spacing out of bounds");
    r_.u8();
    r_.u8();
    // Each family takes at least the four bytes of its text length, which is the smallest size the
    // count can be held against.
    const quint32 families = r_.count(kMostFamilies, sizeof(quint32));
    for (quint32 i = 0; i < families; ++i) family();
  }
  void polygon() {
    const quint32 n = r_.count(kMostPoints, 2 * sizeof(double));
    for (quint32 i = 0; i < n; ++i) point();
  }
  // Each curve is followed by its two control points, and only curves are.
  void path() {
    const qint32 n = r_.i32();
    // An element is a 4-byte type and two doubles, 20 bytes, so three elements need 60 bytes left.
    r_.require(n >= 0 && static_cast<quint32>(n) <= kMostPoints &&
                   static_cast<qsizetype>(n) * static_cast<qsizetype>(sizeof(qint32) + 2 * sizeof(double)) <= r_.left(),
               "a count beyond its record");
    // An empty path is its count alone.
    if (n == 0) return;
    // Counts the control points still due. For a move, a curve and two data elements it goes 0, 2,
    // 1, 0.
    int controls = 0;
    for (qint32 i = 0; i < n && !r_.failed(); ++i) {  // also ends a refused count
      const qint32 type = r_.i32();
      if (controls > 0) {
        r_.require(type == QPainterPath::CurveToDataElement, "a curve without its control points");
        --controls;
      } else {
        r_.require(type >= QPainterPath::MoveToElement && type <= QPainterPath::CurveToElement &&
                       (i > 0 || type == QPainterPath::MoveToElement),
                   "a path element of no kind");
        if (type == QPainterPath::CurveToElement) controls = 2;
      }
      point();
    }
    // Refuses a path that stops while a curve still lacks control points.
    r_.require(controls == 0, "a curve without its control points");
    const qint32 start = r_.i32();
    r_.require(start >= 0 && start < n, "a path start out of bounds");
    r_.require(r_.u32() <= Qt::WindingFill, "a fill rule of no kind");
  }
  void region() {
    // The size in bytes of what follows; 0 stands for an empty region, which has neither kind nor
    // count.
    const quint32 bytes = r_.u32();
    if (bytes == 0) return;
    r_.require(bytes <= r_.left(), "a count beyond its record");
    // The rectangles' kind of region, then its rectangles.
    r_.require(r_.i32() == 10, "a region of no kind");
    const quint32 n = r_.count(kMostRects, 4 * sizeof(qint32));
    // The size covers the kind, the count and 16 bytes a rectangle: one rectangle gives 8 + 16 =
    // 24.
    r_.require(bytes == 2 * sizeof(quint32) + 4 * sizeof(qint32) * static_cast<qsizetype>(n),
               "a region of the wrong size");
    for (quint32 i = 0; i < n; ++i)
      for (int side = 0; side < 4; ++side)
        r_.require(std::abs(static_cast<double>(r_.i32())) <= kMostCoordinate, "a coordinate out of bounds");
  }
  // An image as the player reads it: a mark, then the image's PNG file, whose chunks lie within
  // the record, the first giving a size within bounds and the last ending it.
  void image() {
    const qint32 mark = r_.i32();
    r_.require(mark == 0 || mark == 1, "an image of no kind");
    // With mark 0 no image data follows, and the fields after the image come next.
    if (mark != 1) return;
    const char* signature = r_.skip(8);
    r_.require(signature && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0, "an image that is no PNG file");
    // Each turn takes one chunk: length, type, data and a 4-byte CRC. It ends at IEND or at the
    // first fault, and every turn moves forward, so it cannot run forever.
    for (bool first = true; !r_.failed(); first = false) {
      const quint32 length = r_.u32();
      const char* type = r_.skip(4);
      // The equality works both ways: the first chunk must be IHDR and no later one may be.
      r_.require(length <= r_.left() && type && (std::memcmp(type, "IHDR", 4) == 0) == first,
                 "an image that is no PNG file");
      if (first) {
        const quint32 width = r_.u32(), height = r_.u32();
        r_.require(width >= 1 && width <= kMostImageSide && height >= 1 && height <= kMostImageSide,
                   "an image too large");
        // Width and height took 8 bytes of the chunk; a shorter length makes this negative, which
        // skip refuses.
        r_.skip(static_cast<qsizetype>(length) - 8);
      } else {
        r_.skip(length);
      }
      r_.skip(4);
      if (type && std::memcmp(type, "IEND", 4) == 0) return;
    }
  }
  void clipOperation() { r_.require(r_.u8() <= Qt::IntersectClip, "a clip of no kind"); }

  // Reads the fields of one record in the order they are stored. Each case must consume its
  // content exactly, since read refuses any bytes left over.
  void content(quint8 command) {
    switch (command) {
      case kDrawEllipse: rect(); break;
      case kDrawPolyline: polygon(); break;
      case kDrawPolygon:
        polygon();
        r_.require(r_.u8() <= 1, "a fill rule of no kind");
        break;
      case kDrawTextItem:
        point();
        text();
        font();
        r_.i32();
        // Together the two bounds allow a ratio from 0.1 to 10.
        r_.require(r_.bounded(kMostResolution, "a resolution") >= 1 / kMostResolution, "a resolution out of bounds");
        r_.require(r_.coordinate() >= 0, "a negative justification");
        break;
      case kDrawPath: path(); break;
      case kDrawPixmap:
        rect();
        image();
        rect();
        break;
      case kDrawImage:
        rect();
        image();
        rect();
        r_.u32();
        break;
      // The depth carries over from record to record: a 65th open state is refused, and so is a
      // restore that would take it to -1.
      case kSave: r_.require(++saves_ <= kMostSaves, "too many saved states"); break;
      case kRestore: r_.require(--saves_ >= 0, "a state restored that was not saved"); break;
      case kSetBkColor: colour(); break;
      case kSetBkMode: r_.require(r_.u8() <= Qt::OpaqueMode, "a background mode of no kind"); break;
      case kSetBrushOrigin: point(); break;
      case kSetFont: font(); break;
      case kSetPen: pen(); break;
      case kSetBrush: brush(); break;
      case kSetWMatrix:
        transform();
        r_.require(r_.u8() <= 1, "a transform of no kind");
        break;
      case kSetClipRegion:
        region();
        clipOperation();
        break;
      case kSetClipPath:
        path();
        clipOperation();
        break;
      case kSetRenderHint: r_.u32(); break;
      case kSetCompositionMode:
        r_.require(r_.u32() <= QPainter::CompositionMode_Exclusion, "a composition of no kind");
        break;
      case kSetClipEnabled: r_.u8(); break;
      case kSetOpacity: {
        const double opacity = r_.real();
        // NaN fails both comparisons and is refused.
        r_.require(opacity >= 0 && opacity <= 1, "an opacity out of bounds");
        break;
      }
      // Catches the codes without a case, among them a second begin record; the end record is
      // handled by pictureFault.
      default: r_.refuse(QStringLiteral("a record of kind %1").arg(command));
    }
  }

  Reader r_{nullptr, 0};
  int saves_ = 0;
  QSet<QString> families_;
};

// The version of the format that this Qt's recordings carry.
quint16 recordedVersion() {
  static const quint16 version = [] {
    QPicture picture;
    QPainter(&picture).end();
    // The major version follows the 4-byte tag and the 2-byte checksum, at byte 6. It is taken
    // from an empty recording made once, so it follows the Qt in use.
    return qFromBigEndian<quint16>(picture.data() + 6);
  }();
  return version;
}

}  // namespace

QString pictureFault(QByteArrayView bytes) {
  // Checked first, so that the checksum is not computed over a very large input.
  if (bytes.size() > kMostBytes) return QStringLiteral("it is too large");
  Reader header(bytes.data(), bytes.size());
  const char* tag = header.skip(4);
  if (!tag || std::memcmp(tag, "QPIC", 4) != 0) return QStringLiteral("it is no recording");
  const quint16 sum = header.u16();
  // The checksum covers everything after itself. The failed() test comes first because sliced(6)
  // needs at least six bytes.
  if (!header.failed() && sum != qChecksum(bytes.sliced(6))) return QStringLiteral("its checksum is wrong");
  const quint16 major = header.u16();
  // The minor version is read past and not compared.
  header.u16();
  header.require(major == recordedVersion(), "it is of another format");
  // The left side of && is read first, so the bytes are taken as code and then length. The length
  // of 4 counts only the record count; the frame stands between the two.
  header.require(header.u8() == kBegin && header.u8() == sizeof(qint32), "it does not begin as a recording does");
  // Initialisers in one declaration run from left to right, which keeps the reads in stored order.
  const qint32 left = header.i32(), top = header.i32(), width = header.i32(), height = header.i32();
  header.require(std::abs(static_cast<double>(left)) <= kMostFrame &&
                     std::abs(static_cast<double>(top)) <= kMostFrame && width > 0 && width <= kMostFrame &&
                     height > 0 && height <= kMostFrame,
                 "its frame is out of bounds");
  const quint32 records = header.u32();
  header.require(records >= 1 && records <= kMostRecords, "it holds too many records");
  if (header.failed()) return header.fault();
  // Starts where the header stopped, at the first record after the begin record.
  Reader body(bytes.data() + (bytes.size() - header.left()), header.left());
  RecordCheck check;
  for (quint32 i = 0; i < records; ++i) {
    const quint8 command = body.u8();
    quint32 length = body.u8();
    // A length byte of 255 announces a 32-bit length: a record of 300 bytes is stored as 255 and
    // then 300.
    if (length == 255) length = body.u32();
    const char* content = body.skip(length);
    if (body.failed()) return body.fault();
    if (command == kEnd) {
      // The record count includes the end record, so the end must be the last one counted, be
      // empty and leave no bytes behind it.
      if (length == 0 && i + 1 == records && body.left() == 0) return {};
      break;
    }
    const QString fault = check.read(command, content, length);
    if (!fault.isEmpty()) return fault;
  }
  // Reached by an end record in the wrong place, and by a count that runs out before any end
  // record.
  return QStringLiteral("it does not end as a recording does");
}

}  // namespace ui
