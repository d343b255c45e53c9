/*
 * Converts between distances on a sheet and fractional cell coordinates, and between device units.
 * PixelToRC walks column widths and row heights to find the cells under a box's edges, and
 * RCToTwips adds the same sizes up to go the other way. Both switch the book to twips first and
 * leave it so. CDevCoord keeps the size and resolution of a device and scales through MulDiv,
 * which does the rounding.
 */
#include "layoutor/SheetPlace.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace layoutor {

namespace {

constexpr int kColumnLimit = 256;

[[noreturn]] void invalidLocation() { throw std::runtime_error("Invalid locations in PixelToRC"); }

// A column past the last one in use counts as zero wide, so a coordinate out there adds nothing to
// the sum.
int width(const sheet::Book& book, int col) { return col <= book.maxCol() ? book.colWidthTwips(col) : 0; }
int height(const sheet::Book& book, int row) { return row <= book.maxRow() ? book.rowHeight(row) : 0; }

// The twips of a coordinate, summing from the 0-based index `done` with `sum` twips before it.
int twipsOf(double coordinate, int limit, int& done, int& sum, int (*size)(const sheet::Book&, int),
            const sheet::Book& book) {
  // The whole part counts the full cells before the coordinate and the rest is a share of the next
  // cell. With columns 1000 twips wide, 1.5 gives 1000 + 0.5 * 1000 = 1500.
  const int whole = std::clamp(static_cast<int>(std::floor(coordinate)), 0, limit);
  for (; done < whole; ++done) sum += size(book, done + 1);
  return static_cast<int>(sum + (coordinate - whole) * size(book, whole + 1));
}

}  // namespace

sheet::ObjectPosition PixelToRC(sheet::Book& book, int width, int height, int centre, int top) {
  book.setColWidthUnits(sheet::WidthUnits::Twips);
  sheet::ObjectPosition place;
  // A box that would start left of the sheet is moved to 0 and keeps its full width.
  const int left = std::max(centre - width / 2, 0);
  int i = 1, f = 0;
  // The <= puts an edge lying on a boundary into the following column and steps over zero-width
  // columns, so the division below never meets a zero width.
  while (f + book.colWidthTwips(i) <= left) {
    f += book.colWidthTwips(i);
    if (++i == kColumnLimit) invalidLocation();
  }
  place.x1 = (i - 1) + double(left - f) / book.colWidthTwips(i);
  // The search for the right edge goes on from the column and sum found for the left one.
  const int right = left + width;
  while (i < kColumnLimit && f + book.colWidthTwips(i) <= right) f += book.colWidthTwips(i++);
  if (i == kColumnLimit) invalidLocation();
  place.x2 = (i - 1) + double(right - f) / book.colWidthTwips(i);

  const int topEdge = std::max(top, 0);
  const int maxRow = book.maxRow();
  int j = 1, g = 0;
  while (j < maxRow && g + book.rowHeight(j) <= topEdge) g += book.rowHeight(j++);
  // Reaching the last row counts as off the sheet, so the box has to end above it.
  if (j == maxRow) invalidLocation();
  place.y1 = (j - 1) + double(topEdge - g) / book.rowHeight(j);
  const int bottom = topEdge + height;
  while (j < maxRow && g + book.rowHeight(j) <= bottom) g += book.rowHeight(j++);
  if (j == maxRow) invalidLocation();
  place.y2 = (j - 1) + double(bottom - g) / book.rowHeight(j);
  return place;
}

TwipsBox RCToTwips(sheet::Book& book, const sheet::ObjectPosition& place) {
  book.setColWidthUnits(sheet::WidthUnits::Twips);
  TwipsBox box;
  // The running count and sum carry over from the first edge to the second, so x2 must not be less
  // than x1, nor y2 less than y1. They start again for the rows.
  int done = 0, sum = 0;
  box.left = twipsOf(place.x1, kColumnLimit, done, sum, width, book);
  box.right = twipsOf(place.x2, kColumnLimit, done, sum, width, book);
  done = 0, sum = 0;
  box.top = twipsOf(place.y1, book.maxRow(), done, sum, height, book);
  box.bottom = twipsOf(place.y2, book.maxRow(), done, sum, height, book);
  return box;
}

// Multiplies in 64 bits and rounds to nearest, with halves away from zero: 5 * 1 / 2 gives 3 and
// -5 * 1 / 2 gives -3. A zero denominator gives -1.
int MulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = std::int64_t(value) * numerator;
  const std::int64_t half = std::abs(std::int64_t(denominator)) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = (std::abs(product) + half) / std::abs(std::int64_t(denominator));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

CDevCoord::CDevCoord(int pixelsX, int pixelsY, int mmX, int mmY, int logPixelsX, int logPixelsY)
    : pixelsX_(pixelsX), pixelsY_(pixelsY), mmX_(mmX), mmY_(mmY), logPixelsX_(logPixelsX), logPixelsY_(logPixelsY) {}

CDevCoord::CDevCoord(const QPaintDevice& device)
    : CDevCoord(device.width(), device.height(), device.widthMM(), device.heightMM(), device.logicalDpiX(),
                device.logicalDpiY()) {}

namespace {
// Screens exist only under a QGuiApplication, so with a plain QCoreApplication, or none at all,
// the pointer stays null and this throws.
QScreen& screen() {
  QScreen* screen =
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) throw std::runtime_error("CDevCoord::Unable to get screen hdc");
  return *screen;
}
}  // namespace

CDevCoord::CDevCoord() {
  QScreen& s = screen();
  *this = CDevCoord(s.geometry().width(), s.geometry().height(), int(std::lround(s.physicalSize().width())),
                    int(std::lround(s.physicalSize().height())), int(std::lround(s.logicalDotsPerInchX())),
                    int(std::lround(s.logicalDotsPerInchY())));
}

// An inch has 1440 twips, so at 96 dots per inch 100 pixels become 1500 twips.
int CDevCoord::PixelsToTwipsX(int pixels) const { return MulDiv(pixels, 1440, logPixelsX_); }
int CDevCoord::PixelsToTwipsY(int pixels) const { return MulDiv(pixels, 1440, logPixelsY_); }
// The device width in millimetres times 100 matches the unit of the argument. For 1920 pixels over
// 480 mm, 2540 hundredths give 101.6, rounded to 102.
int CDevCoord::HundredthsMmToPixelsX(int hundredths) const { return MulDiv(hundredths, pixelsX_, mmX_ * 100); }
int CDevCoord::HundredthsMmToPixelsY(int hundredths) const { return MulDiv(hundredths, pixelsY_, mmY_ * 100); }

}  // namespace layoutor
