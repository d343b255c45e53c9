/*
 * Turns the active sheet into paper pages, a recorded picture or a raster image, leaving the cell
 * drawing to SheetPainter. For paper, the used range is measured, a scale chosen, and columns and
 * rows are cut into runs whose pairings become the pages. print() then draws header, footer and
 * one block of cells per page. Sizes stay in twips until the last step, where one factor turns
 * them into device units.
 */
#include "sheet/qt/SheetPrint.h"

#include <QPainter>
#include <QPageLayout>

#include "sheet/qt/SheetPainter.h"
#include "ui/VectorPicture.h"

namespace sheet {
namespace {

constexpr double kTwipsPerInch = 1440;

// Headings and grid lines follow the sheet's print settings; the last two flags are fixed, to the
// same values that renderRange passes.
PaintOptions printOptions(const PrintSettings& settings) {
  return {settings.headings, settings.gridLines, true, false};
}

// Splits sizes into runs that fit `room` each; every run holds one at least.
std::vector<std::pair<int, int>> runs(int first, int last, double room, const std::function<double(int)>& size) {
  std::vector<std::pair<int, int>> out;
  double used = 0;
  int start = first;
  for (int i = first; i <= last; ++i) {
    double s = size(i);
    // With room 100 and sizes 40, 40, 40, the third would make 120, so the run closes after two
    // and the third starts the next. The test on start lets an item larger than the room stand as
    // a run of its own instead of closing an empty one.
    if (i > start && used + s > room) {
      out.emplace_back(start, i - 1);
      start = i;
      used = 0;
    }
    used += s;
  }
  // The loop closes a run only when a later item overflows it, so the final run is still open
  // here.
  out.emplace_back(start, last);
  return out;
}

}  // namespace

QString SheetPrinter::expandCodes(const std::string& text, const std::string& sheetName, int page, int pages) {
  QString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An ampersand at the very end has no code after it and is copied as it stands.
    if (text[i] != '&' || i + 1 >= text.size()) {
      out += QString::fromUtf8(&text[i], 1);
      continue;
    }
    // Steps onto the code letter, so the loop resumes behind it. The cast is needed because
    // toupper is undefined for negative char values.
    switch (std::toupper(static_cast<unsigned char>(text[++i]))) {
      case 'A': out += QString::fromStdString(sheetName); break;
      case 'P': out += QString::number(page); break;
      case 'N': out += QString::number(pages); break;
      case '&': out += '&'; break;
      default: out += QString::fromUtf8(&text[i - 1], 2);
    }
  }
  return out;
}

// Object edges count in columns and rows from the sheet's corner: a right edge at 7.2 lies within
// column 8, and ceil gives 8. An empty sheet still yields A1, and the result is capped at the
// sheet's own limits.
Range SheetPrinter::usedRange() const {
  const Sheet& s = book_.activeSheet();
  double right = std::max(book_.lastCol(), 1), bottom = std::max(book_.lastRow(), 1);
  for (const SheetObject& o : s.objects) {
    right = std::max(right, std::ceil(o.position.x2));
    bottom = std::max(bottom, std::ceil(o.position.y2));
  }
  return {1, 1, std::min(static_cast<int>(bottom), s.maxRow), std::min(static_cast<int>(right), s.maxCol)};
}

// Fitting takes the tighter of the two directions and does not enlarge: 20000 by 30000 twips on
// one page of 10000 by 10000 give min(0.5, 0.33) = 0.33.
double SheetPrinter::scale(QSizeF area) const {
  const PrintSettings& p = book_.activeSheet().print;
  if (!p.fitToPage) return p.scale / 100.0;
  QSizeF used = SheetPainter(book_, book_.sheet(), printOptions(p)).sizeTwips(usedRange());
  double fit = std::min(area.width() * p.fitWide / used.width(), area.height() * p.fitTall / used.height());
  return std::min(1.0, fit);
}

std::vector<Range> SheetPrinter::pages(QSizeF area) const {
  const Sheet& s = book_.activeSheet();
  double k = scale(area);
  Range used = usedRange();
  SheetPainter painter(book_, book_.sheet(), printOptions(s.print));
  // The size of A1 as painted, less the cell itself, leaves the strips taken by the headings. They
  // repeat on each page, so the runs below get that much less room.
  QSizeF headings = painter.sizeTwips({1, 1, 1, 1}) - QSizeF(columnTwips(s, 1), rowTwips(s, 1));
  // Dividing by the scale gives the room in unscaled sheet twips: at 50 % a 10000 twip area holds
  // 20000 twips of columns.
  auto columns = runs(used.firstCol, used.lastCol, area.width() / k - headings.width(),
                      [&](int c) { return static_cast<double>(columnTwips(s, c)); });
  auto rows = runs(used.firstRow, used.lastRow, area.height() / k - headings.height(),
                   [&](int r) { return static_cast<double>(rowTwips(s, r)); });
  std::vector<Range> out;
  // Pages run down the sheet before going right: with two column runs and three row runs, page 4
  // is the top of the second column run.
  for (auto [firstCol, lastCol] : columns)
    for (auto [firstRow, lastRow] : rows) out.push_back({firstRow, firstCol, lastRow, lastCol});
  return out;
}

void SheetPrinter::print(ui::PrintDevice& device, const QString& title) const {
  const Sheet& s = book_.activeSheet();
  const PrintSettings& p = s.print;
  QPaintDevice& paper = device.paintDevice();
  double dpiX = paper.logicalDpiX(), dpiY = paper.logicalDpiY();
  QSizeF paperTwips = device.paperMm() / 25.4 * kTwipsPerInch;
  QRectF area(p.leftMargin * kTwipsPerInch, p.topMargin * kTwipsPerInch,
              paperTwips.width() - (p.leftMargin + p.rightMargin) * kTwipsPerInch,
              paperTwips.height() - (p.topMargin + p.bottomMargin) * kTwipsPerInch);
  std::vector<Range> blocks = pages(area.size());
  double k = scale(area.size());
  // Set before the QPainter opens the paper, because a printer takes its document name when
  // printing starts.
  device.setTitle(title);
  QPainter painter(&paper);
  // Twips to device units: the vertical resolution for both axes, stretched to the horizontal.
  painter.scale(dpiX / dpiY, 1);
  // At 600 by 300 dpi an inch is 300 units here, and the painter's horizontal factor of 2 makes it
  // 600 dots across.
  double unitsPerTwip = dpiY / kTwipsPerInch;
  QFont font("Arial");
  font.setPointSizeF(10);
  SheetPainter cells(book_, book_.sheet(), printOptions(p));
  int count = static_cast<int>(blocks.size());
  for (int page = 1; page <= count; ++page) {
    if (page > 1) device.newPage();
    // Font and pen are set again for each page, so the header does not depend on what painting the
    // previous block left in the shared painter.
    painter.setFont(font);
    painter.setPen(Qt::black);
    QRectF headerLine(0, p.headerMargin * kTwipsPerInch * unitsPerTwip, paperTwips.width() * unitsPerTwip,
                      300 * unitsPerTwip);
    painter.drawText(headerLine, Qt::AlignHCenter | Qt::AlignTop, expandCodes(p.header, s.name, page, count));
    QRectF footerLine(0, (paperTwips.height() - p.footerMargin * kTwipsPerInch - 300) * unitsPerTwip,
                      paperTwips.width() * unitsPerTwip, 300 * unitsPerTwip);
    painter.drawText(footerLine, Qt::AlignHCenter | Qt::AlignBottom, expandCodes(p.footer, s.name, page, count));
    // The page scale applies to the cells alone; margins, header and footer keep their real size.
    cells.paint(painter, blocks[static_cast<std::size_t>(page - 1)], area.topLeft() * unitsPerTwip, unitsPerTwip * k);
  }
}

// The orientation must be set before print() reads the paper size, or the pages would be cut for
// the wrong shape.
void printSheet(const Book& book, QPrinter& printer, const QString& title) {
  const PrintSettings& p = book.activeSheet().print;
  printer.setPageOrientation(p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  ui::PrinterDevice device(printer);
  SheetPrinter(book).print(device, title);
}

// The book is held by reference and must outlive the preview; the title is copied into the
// callback.
SheetPrintPreview::SheetPrintPreview(const Book& book, const QString& title)
    : ui::PrintPreview(title, [&book, title](QPrinter& printer) { printSheet(book, printer, title); }) {}

// Records the used range as one unbroken block at full size: print scale, margins, header and
// footer play no part. The frame is at least one unit each way.
QByteArray contentPicture(const Book& book) {
  const SheetPainter painter(book, book.sheet(), printOptions(book.activeSheet().print));
  const Range used = SheetPrinter(book).usedRange();
  const double unitsPerTwip = ui::kPictureUnitsPerInch / kTwipsPerInch;
  const QSize frame = (painter.sizeTwips(used) * unitsPerTwip).toSize().expandedTo({1, 1});
  return ui::recordPicture(frame, [&](QPainter& p) { painter.paint(p, used, {0, 0}, unitsPerTwip); });
}

QImage renderRange(const Book& book, const Range& range, double dotsPerInch) {
  const ViewSettings& v = book.view();
  SheetPainter painter(book, book.sheet(), {false, v.showGridLines, true, false});
  double unitsPerTwip = dotsPerInch / kTwipsPerInch;
  QSizeF size = painter.sizeTwips(range) * unitsPerTwip;
  QImage image(size.toSize().expandedTo({1, 1}), QImage::Format_RGB32);
  // Adding 0.5 rounds to the nearest whole: 96 dpi gives 3779.53 and so 3780.
  int dotsPerMetre = static_cast<int>(dotsPerInch / 0.0254 + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  // A new QImage holds undefined pixels, so the background has to be filled before painting.
  image.fill(Qt::white);
  QPainter p(&image);
  painter.paint(p, range, {0, 0}, unitsPerTwip);
  return image;
}

}  // namespace sheet
