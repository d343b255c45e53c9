/*
 * Answers the automation interface of a workbook by forwarding to the Book behind book_, which is
 * either the object's own or a host's live one. Text arrives as a view and is copied into a
 * std::string; text going out is wrapped in com::Bstr. Clear types, width units and file types
 * come as plain numbers and are checked before they become enums, a refusal being thrown as
 * BookError. Picture files are turned into PNG bytes before the book sees them. The object keeps
 * no state beside the Book, so a call without a sheet, cell or object number depends on what an
 * earlier call made active.
 */
#include "sheet/BookObject.h"

#include <QBuffer>
#include <QImage>

#include "sheet/BookFile.h"
#include "sheet/qt/DesignerDialog.h"

namespace sheet {
namespace {

// Book takes const std::string&, to which a string_view does not convert by itself.
std::string str(std::string_view view) { return std::string(view); }

// Decodes whatever image format Qt can read and encodes it again in memory, so the book receives
// PNG bytes whatever the file held. The path is taken as UTF-8.
std::string pictureFile(std::string_view path) {
  QImage image(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  // A missing file and one that cannot be decoded both give a null image, so both end in this
  // error.
  if (image.isNull()) throw BookError("Cannot read the picture " + str(path));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Copies by length, so the zero bytes inside a PNG do not cut it short.
  return png.toStdString();
}

}  // namespace

// The reference constructor leaves owned_ empty: the object works on the host's book itself, and a
// change on either side shows on the other.
com::ComPtr<IF1Book> bookObject(Book& book) { return com::ComPtr<IF1Book>(com::make<BookObject>(book).get()); }

LONG BookObject::sheet() { return book_.sheet(); }
void BookObject::setSheet(LONG n) { book_.setSheet(n); }
LONG BookObject::numSheets() { return book_.numSheets(); }
void BookObject::setNumSheets(LONG n) { book_.setNumSheets(n); }
com::Bstr BookObject::sheetName(LONG n) { return com::Bstr(book_.sheetName(n)); }
void BookObject::setSheetName(LONG n, std::string_view name) { book_.setSheetName(n, str(name)); }
LONG BookObject::row() { return book_.row(); }
// Keeps the column: with D7 active, setting row 9 makes D9 the active cell. setCol keeps the row
// in the same way.
void BookObject::setRow(LONG row) { book_.setRow(row); }
LONG BookObject::col() { return book_.col(); }
void BookObject::setCol(LONG col) { book_.setCol(col); }
com::Bstr BookObject::text() { return com::Bstr(book_.text()); }
void BookObject::setText(std::string_view value) { book_.setText(str(value)); }
double BookObject::number() { return book_.number(); }
void BookObject::setNumber(double value) { book_.setNumber(value); }
com::Bstr BookObject::formula() { return com::Bstr(book_.formula()); }
void BookObject::setFormula(std::string_view value) { book_.setFormula(str(value)); }
com::Bstr BookObject::textRC(LONG r, LONG c) { return com::Bstr(book_.textRC(r, c)); }
void BookObject::setTextRC(LONG r, LONG c, std::string_view value) { book_.setTextRC(r, c, str(value)); }
double BookObject::numberRC(LONG r, LONG c) { return book_.numberRC(r, c); }
void BookObject::setNumberRC(LONG r, LONG c, double value) { book_.setNumberRC(r, c, value); }
com::Bstr BookObject::formulaRC(LONG r, LONG c) { return com::Bstr(book_.formulaRC(r, c)); }
void BookObject::setFormulaRC(LONG r, LONG c, std::string_view value) { book_.setFormulaRC(r, c, str(value)); }
com::Bstr BookObject::formattedTextRC(LONG r, LONG c) { return com::Bstr(book_.formattedTextRC(r, c)); }
LONG BookObject::lastRow() { return book_.lastRow(); }
LONG BookObject::lastCol() { return book_.lastCol(); }
LONG BookObject::maxRow() { return book_.maxRow(); }
void BookObject::setMaxRow(LONG rows) { book_.setMaxRow(rows); }
LONG BookObject::maxCol() { return book_.maxCol(); }
void BookObject::setMaxCol(LONG cols) { book_.setMaxCol(cols); }
bool BookObject::colHidden(LONG c) { return book_.colHidden(c); }
void BookObject::setColHidden(LONG c, bool hidden) { book_.setColHidden(c, hidden); }
com::Bstr BookObject::colText(LONG c) { return com::Bstr(book_.colText(c)); }
void BookObject::setColText(LONG c, std::string_view value) { book_.setColText(c, str(value)); }
LONG BookObject::colWidth(LONG c) { return book_.colWidth(c); }
void BookObject::setColWidth(LONG c, LONG width) { book_.setColWidth(c, width); }
LONG BookObject::colWidthTwips(LONG c) { return book_.colWidthTwips(c); }
void BookObject::setColWidthTwips(LONG c, LONG twips) { book_.setColWidthTwips(c, twips); }
LONG BookObject::colWidthUnits() { return static_cast<LONG>(book_.colWidthUnits()); }

void BookObject::setColWidthUnits(LONG units) {
  // The cast below would take any LONG without complaint, so only the values of the two
  // enumerators, 0 for characters and 1 for twips, get through.
  if (units != 0 && units != 1) throw BookError("Invalid column width units");
  book_.setColWidthUnits(static_cast<WidthUnits>(units));
}

LONG BookObject::rowHeight(LONG r) { return book_.rowHeight(r); }
void BookObject::setRowHeight(LONG r, LONG twips) { book_.setRowHeight(r, twips); }
LONG BookObject::topRow() { return book_.topRow(); }
void BookObject::setTopRow(LONG row) { book_.setTopRow(row); }
com::Bstr BookObject::selection() { return com::Bstr(book_.selectionText()); }
void BookObject::setSelection(std::string_view value) { book_.setSelectionText(str(value)); }
com::Bstr BookObject::clip() { return com::Bstr(book_.clip()); }
void BookObject::setClip(std::string_view value) { book_.setClip(str(value)); }
// This is the flag of the active sheet; the book's own protection is a separate one that these two
// members leave alone.
bool BookObject::enableProtection() { return book_.sheetProtected(); }
void BookObject::setEnableProtection(bool on) { book_.setSheetProtected(on); }
com::Bstr BookObject::definedName(std::string_view name) { return com::Bstr(book_.definedName(str(name))); }

void BookObject::setDefinedName(std::string_view name, std::string_view reference) {
  book_.setDefinedName(str(name), str(reference));
}

// The view settings are one set for the whole book, so they stay as they are when another sheet
// becomes active.
bool BookObject::showTabs() { return book_.view().showTabs; }
void BookObject::setShowTabs(bool on) { book_.view().showTabs = on; }
bool BookObject::showHScrollBar() { return book_.view().showHScrollBar; }
void BookObject::setShowHScrollBar(bool on) { book_.view().showHScrollBar = on; }
bool BookObject::showVScrollBar() { return book_.view().showVScrollBar; }
void BookObject::setShowVScrollBar(bool on) { book_.view().showVScrollBar = on; }
void BookObject::setActiveCell(LONG r, LONG c) { book_.setActiveCell(r, c); }

// Each sheet remembers its own active cell, so after a change of sheet this answers with the cell
// of the new one.
void BookObject::getActiveCell(LONG* row, LONG* col) {
  *row = book_.row();
  *col = book_.col();
}

// Shares its name with the text property above; the four numbers pick this overload.
void BookObject::setSelection(LONG r1, LONG c1, LONG r2, LONG c2) { book_.setSelection(r1, c1, r2, c2); }

// 1 everything, 2 formats, 3 values.
void BookObject::editClear(LONG type) {
  if (type < 1 || type > 3) throw BookError("Invalid clear type");
  // The numbers here are not those of Clear, where Values is 1 and All is 3. A plain cast would
  // swap the two: a script asking for 1, everything, would clear the values only.
  book_.editClear(type == 1 ? Clear::All : type == 2 ? Clear::Formats : Clear::Values);
}

void BookObject::sort3(LONG r1, LONG c1, LONG r2, LONG c2, bool byRows, LONG key1, LONG key2, LONG key3) {
  // The keys are column numbers when byRows is true and row numbers otherwise; 0 or -1 leaves a
  // key out.
  book_.sort({r1, c1, r2, c2}, byRows, {key1, key2, key3});
}

// The qualification is needed: inside the class the plain name finds this member, which hides the
// free function. The same holds for writeEx and launchDesigner.
void BookObject::readEx(std::string_view path) { sheet::readEx(book_, str(path)); }

void BookObject::writeEx(std::string_view path, LONG type) {
  // Refused before the path is used, so a wrong type leaves an existing file as it was.
  if (type != static_cast<LONG>(FileType::Xlsx) && type != static_cast<LONG>(FileType::Own))
    throw BookError("Invalid file type " + std::to_string(type));
  sheet::writeEx(book_, str(path), static_cast<FileType>(type));
}

void BookObject::launchDesigner() { sheet::launchDesigner(book_); }
LONG BookObject::objNameToID(std::string_view name) { return book_.objNameToID(str(name)); }
com::Bstr BookObject::objName(LONG id) { return com::Bstr(book_.object(id).name); }
void BookObject::setObjName(LONG id, std::string_view name) { book_.object(id).name = str(name); }

void BookObject::objGetPos(LONG id, double* x1, double* y1, double* x2, double* y2) {
  const ObjectPosition& p = book_.object(id).position;
  *x1 = p.x1;
  *y1 = p.y1;
  *x2 = p.x2;
  *y2 = p.y2;
}

void BookObject::objSetPos(LONG id, double x1, double y1, double x2, double y2) {
  book_.objSetPos(id, {x1, y1, x2, y2});
}

// Turns the position into twips using the sheet's column widths and row heights, then rounds each
// edge on its own to the nearest whole number.
void BookObject::objPosToTwipsEx(LONG id, LONG* left, LONG* top, LONG* right, LONG* bottom) {
  TwipsRect t = book_.objPosToTwips(id);
  *left = std::lround(t.left);
  *top = std::lround(t.top);
  *right = std::lround(t.right);
  *bottom = std::lround(t.bottom);
}

LONG BookObject::objCreatePicture(double x1, double y1, double x2, double y2, std::string_view file) {
  // The file is read before the book is called, so an unreadable picture creates no object.
  return book_.objCreatePicture({x1, y1, x2, y2}, pictureFile(file));
}

// An unreadable file throws before the assignment, which leaves the old picture in place.
void BookObject::objSetPicture(LONG id, std::string_view file) { book_.object(id).picture = pictureFile(file); }
void BookObject::objSetSelection(LONG id) { book_.objSetSelection(id); }
void BookObject::objDelete(LONG id) { book_.objDelete(id); }
LONG BookObject::objValue(LONG id) { return book_.object(id).value; }
// Goes through the book rather than writing the field, because the book reports a change of value
// to its handlers.
void BookObject::setObjValue(LONG id, LONG value) { book_.setObjValue(id, value); }
com::Bstr BookObject::objText(LONG id) { return com::Bstr(book_.object(id).text); }
void BookObject::setObjText(LONG id, std::string_view value) { book_.object(id).text = str(value); }
bool BookObject::objVisible(LONG id) { return book_.object(id).visible; }
void BookObject::setObjVisible(LONG id, bool on) { book_.object(id).visible = on; }

// The pattern and line members carry no object id and work on the object selected on the active
// sheet, so objSetSelection has to come first.
SheetObject& BookObject::selectedObject() {
  // 0 stands for no selection.
  int id = book_.activeSheet().selectedObject;
  if (id == 0) throw BookError("No object is selected");
  return book_.object(id);
}

LONG BookObject::objPatternStyle() { return selectedObject().patternStyle; }
void BookObject::setObjPatternStyle(LONG style) { selectedObject().patternStyle = style; }
LONG BookObject::objPatternFG() { return static_cast<LONG>(selectedObject().patternForeground); }
void BookObject::setObjPatternFG(LONG colour) {
  // Keeps the low 24 bits: 0x010000FF is stored as 0x0000FF, and -1 as 0xFFFFFF.
  selectedObject().patternForeground = static_cast<Colour>(colour) & 0xFFFFFF;
}
void BookObject::setLineStyle(LONG style) { selectedObject().lineStyle = style; }

}  // namespace sheet
