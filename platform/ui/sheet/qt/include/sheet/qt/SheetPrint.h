#pragma once
// The active sheet on paper by its print settings: margins, header and footer with their
// codes, headings, grid lines, scale or fit to pages; and a block of it as a picture.
#include <QImage>
#include <QPrinter>
#include <vector>

#include "sheet/Book.h"
#include "ui/Printing.h"

namespace sheet {

class SheetPrinter {
 public:
  explicit SheetPrinter(const Book& book) : book_(book) {}

  // &A the sheet's name, &P the page, &N the pages, && an ampersand.
  static QString expandCodes(const std::string& text, const std::string& sheetName, int page, int pages);
  // The cells that hold data or lie under an object.
  Range usedRange() const;
  // Device units per twip of the cells on a page whose cell area has the given size.
  double scale(QSizeF areaTwips) const;
  // The blocks printed, down the columns first.
  std::vector<Range> pages(QSizeF areaTwips) const;
  void print(ui::PrintDevice& device, const QString& title) const;

 private:
  const Book& book_;
};

// Prints on a printer in the sheet's orientation.
void printSheet(const Book& book, QPrinter& printer, const QString& title);

// The print preview of the book's active sheet, shown modally through the dialog service.
class SheetPrintPreview : public ui::PrintPreview {
 public:
  SheetPrintPreview(const Book& book, const QString& title);
};

// The active sheet's content as it prints, as a vector picture (ui/VectorPicture.h) of the cells
// that hold data or lie under an object, a unit a screen pixel: without the editing cursor, and
// without headings and grid lines unless its print settings ask for them.
QByteArray contentPicture(const Book& book);

// A block of the active sheet drawn at the given resolution, its controls as pictures.
QImage renderRange(const Book& book, const Range& range, double dotsPerInch);

}  // namespace sheet
