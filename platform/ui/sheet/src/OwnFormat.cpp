/*
 * Saves a Book as compact JSON and loads it back. The writing functions each build one part, and a
 * matching read function takes it apart through Reader, which checks presence, type and range and
 * throws BookError. Many parts are plain arrays, so the order of their elements is the format:
 * writer and reader must change together. Loading fills a local Book, so a failure part way leaves
 * the caller with an exception and no half-read book.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <set>

#include "Utf8.h"
#include "sheet/BookFile.h"

namespace sheet {
namespace {

constexpr const char* kMagic = "Tarnex worksheet";
// Version 2 stores text that is not UTF-8 as its bytes; version 1 files read as before.
constexpr int kVersion = 2;

// The file is UTF-8 JSON. Text is a JSON string when its bytes are UTF-8 that comes back
// byte for byte, else {"bytes": its bytes in base64}.
QJsonValue textJson(const std::string& text) {
  if (isUtf8(text)) return QString::fromStdString(text);
  return QJsonObject{{"bytes", QString::fromLatin1(QByteArray::fromStdString(text).toBase64())}};
}

// Stored as [style, colour], the positions readBorder uses.
QJsonArray border(const Border& b) { return {static_cast<int>(b.style), static_cast<qint64>(b.colour)}; }

// Borders go out as left, top, right, bottom and the fill as pattern, foreground, background;
// readFormat picks them by index.
QJsonObject format(const CellFormat& f) {
  return {{"font", QJsonObject{{"name", textJson(f.font.name)},
                               {"size", f.font.size},
                               {"bold", f.font.bold},
                               {"italic", f.font.italic},
                               {"underline", f.font.underline},
                               {"colour", static_cast<qint64>(f.font.colour)}}},
          {"borders", QJsonArray{border(f.left), border(f.top), border(f.right), border(f.bottom)}},
          {"fill",
           QJsonArray{f.fill.pattern, static_cast<qint64>(f.fill.foreground), static_cast<qint64>(f.fill.background)}},
          {"numberFormat", textJson(f.numberFormat)},
          {"alignment", static_cast<int>(f.alignment)},
          {"locked", f.locked},
          {"hidden", f.hidden}};
}

// readPrint lists the margins in this same order; a swap on one side would exchange margins
// without an error, since the ranges are equal.
QJsonObject print(const PrintSettings& p) {
  return {{"header", textJson(p.header)},
          {"footer", textJson(p.footer)},
          {"headings", p.headings},
          {"gridLines", p.gridLines},
          {"landscape", p.landscape},
          {"scale", p.scale},
          {"fitToPage", p.fitToPage},
          {"fitWide", p.fitWide},
          {"fitTall", p.fitTall},
          {"margins",
           QJsonArray{p.leftMargin, p.rightMargin, p.topMargin, p.bottomMargin, p.headerMargin, p.footerMargin}}};
}

// A cell is [row, column, format], followed by a kind letter and its content unless it is empty.
// The number 2.5 in row 3, column 2 with format 4 becomes [3, 2, 4, "n", 2.5].
QJsonArray cell(const CellKey& key, const Cell& c) {
  QJsonArray out{key.row, key.col, static_cast<qint64>(c.format)};
  // Tested before the value, so a formula cell saves its source text and not its last result;
  // readCell likewise restores the formula without a value.
  if (c.formula) return out << "f" << textJson(c.formula->text());
  switch (c.value.kind) {
    case Value::Kind::Number: return out << "n" << c.value.number;
    case Value::Kind::Text: return out << "t" << textJson(c.value.text);
    case Value::Kind::Bool: return out << "b" << (c.value.number != 0);
    case Value::Kind::Error: return out << "e" << textJson(c.value.text);
    default: return out;
  }
}

// The picture is binary and goes out as base64 directly, without the {"bytes": ...} wrapping that
// textJson may add.
QJsonObject object(const SheetObject& o) {
  const ObjectPosition& p = o.position;
  return {{"id", o.id},
          {"kind", static_cast<int>(o.kind)},
          {"name", textJson(o.name)},
          {"position", QJsonArray{p.x1, p.y1, p.x2, p.y2}},
          {"text", textJson(o.text)},
          {"items", textJson(o.items)},
          {"value", o.value},
          {"visible", o.visible},
          {"picture", QString::fromLatin1(QByteArray::fromStdString(o.picture).toBase64())},
          {"patternStyle", o.patternStyle},
          {"patternForeground", static_cast<qint64>(o.patternForeground)},
          {"lineStyle", o.lineStyle}};
}

QJsonObject sheetJson(const Sheet& s) {
  QJsonArray cells, columns, rows, objects;
  // Written in the order of the map, which readSheet relies on for quick insertion.
  for (const auto& [key, c] : s.cells) cells.append(cell(key, c));
  for (const auto& [col, info] : s.columns)
    columns.append(QJsonArray{col, info.widthTwips, info.hidden, textJson(info.heading)});
  for (const auto& [row, info] : s.rows)
    rows.append(QJsonArray{row, info.heightTwips, info.hidden, textJson(info.heading)});
  for (const SheetObject& o : s.objects) objects.append(object(o));
  const Range& sel = s.selection;
  return {{"name", textJson(s.name)},
          {"maxRow", s.maxRow},
          {"maxCol", s.maxCol},
          {"rowHeadingWidth", s.rowHeadingTwips},
          {"protected", s.isProtected},
          {"active", QJsonArray{s.activeRow, s.activeCol}},
          {"selection", QJsonArray{sel.firstRow, sel.firstCol, sel.lastRow, sel.lastCol}},
          {"top", QJsonArray{s.topRow, s.leftCol}},
          {"selectedObject", s.selectedObject},
          {"print", print(s.print)},
          {"columns", columns},
          {"rows", rows},
          {"cells", cells},
          {"objects", objects}};
}

// Reads the parts of a file; anything missing, of another type or out of range throws.
class Reader {
 public:
  // A JSON null is not undefined, so it passes here and is refused by the type check of the
  // caller.
  static QJsonValue at(const QJsonObject& o, const char* key) {
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) fail(std::string("missing ") + key);
    return v;
  }
  static QJsonValue at(const QJsonArray& a, qsizetype i) {
    if (i >= a.size()) fail("array too short");
    return a.at(i);
  }
  // `w` is an object with a key name or an array with an index; the two at() overloads let one
  // body serve both. Both bounds are included.
  template <typename Where, typename Key>
  static double number(const Where& w, Key key, double low, double high) {
    QJsonValue v = at(w, key);
    // Written as a negated "in range" so that NaN, which fails any comparison, would be refused as
    // well.
    if (!v.isDouble() || !(v.toDouble() >= low && v.toDouble() <= high)) fail("number out of range");
    return v.toDouble();
  }
  template <typename Where, typename Key>
  static int integer(const Where& w, Key key, int low, int high) {
    // The range is checked before the cast, so the conversion to int cannot overflow. 3.0 passes
    // as 3, while 3.5 throws.
    double d = number(w, key, low, high);
    if (d != std::floor(d)) fail("not a whole number");
    return static_cast<int>(d);
  }
  template <typename Where, typename Key>
  static Colour colour(const Where& w, Key key) {
    // A colour has 24 bits at most, so larger numbers are refused rather than cut down.
    return static_cast<Colour>(integer(w, key, 0, 0xFFFFFF));
  }
  template <typename Where, typename Key>
  static bool flag(const Where& w, Key key) {
    QJsonValue v = at(w, key);
    if (!v.isBool()) fail("not a truth value");
    return v.toBool();
  }
  // Accepts both forms textJson writes: a plain string, or a record whose sole member "bytes" is
  // base64.
  template <typename Where, typename Key>
  static std::string text(const Where& w, Key key) {
    QJsonValue v = at(w, key);
    if (v.isString()) return v.toString().toStdString();
    // Harmless when `v` is no object: toObject() then gives an empty one, and the next check fails
    // it.
    QJsonValue base64 = v.toObject().value(QLatin1String("bytes"));
    if (!v.isObject() || v.toObject().size() != 1 || !base64.isString()) fail("not a text");
    // The abort option makes a bad character an error; by default Qt skips it and would return
    // altered bytes.
    auto bytes = QByteArray::fromBase64Encoding(base64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) fail("text bytes not in base64");
    return bytes.decoded.toStdString();
  }
  template <typename Where, typename Key>
  static QJsonArray array(const Where& w, Key key) {
    QJsonValue v = at(w, key);
    if (!v.isArray()) fail("not a list");
    return v.toArray();
  }
  template <typename Where, typename Key>
  static QJsonObject object(const Where& w, Key key) {
    QJsonValue v = at(w, key);
    if (!v.isObject()) fail("not a record");
    return v.toObject();
  }
  [[noreturn]] static void fail(const std::string& why) { throw BookError("Not a workbook of this control: " + why); }
};

using R = Reader;

Border readBorder(const QJsonArray& a) {
  // Styles beyond Dotted are refused before the cast, so a new style placed after it needs this
  // bound raised.
  return {static_cast<BorderStyle>(R::integer(a, 0, 0, static_cast<int>(BorderStyle::Dotted))), R::colour(a, 1)};
}

CellFormat readFormat(const QJsonObject& o) {
  CellFormat f;
  QJsonObject font = R::object(o, "font");
  // Filled by position, so the order must follow the members of the font struct.
  f.font = {R::text(font, "name"),   R::number(font, "size", 1, 409), R::flag(font, "bold"),
            R::flag(font, "italic"), R::flag(font, "underline"),      R::colour(font, "colour")};
  QJsonArray borders = R::array(o, "borders");
  f.left = readBorder(R::array(borders, 0));
  f.top = readBorder(R::array(borders, 1));
  f.right = readBorder(R::array(borders, 2));
  f.bottom = readBorder(R::array(borders, 3));
  QJsonArray fill = R::array(o, "fill");
  f.fill = {R::integer(fill, 0, 0, 18), R::colour(fill, 1), R::colour(fill, 2)};
  f.numberFormat = R::text(o, "numberFormat");
  f.alignment = static_cast<Alignment>(R::integer(o, "alignment", 0, static_cast<int>(Alignment::Right)));
  f.locked = R::flag(o, "locked");
  f.hidden = R::flag(o, "hidden");
  return f;
}

PrintSettings readPrint(const QJsonObject& o) {
  PrintSettings p;
  p.header = R::text(o, "header");
  p.footer = R::text(o, "footer");
  p.headings = R::flag(o, "headings");
  p.gridLines = R::flag(o, "gridLines");
  p.landscape = R::flag(o, "landscape");
  p.scale = R::integer(o, "scale", 10, 400);
  p.fitToPage = R::flag(o, "fitToPage");
  p.fitWide = R::integer(o, "fitWide", 1, 100);
  p.fitTall = R::integer(o, "fitTall", 1, 100);
  QJsonArray m = R::array(o, "margins");
  // Pointers in file order let one loop fill the six members; the order must stay that of print().
  double* margins[] = {&p.leftMargin, &p.rightMargin, &p.topMargin, &p.bottomMargin, &p.headerMargin, &p.footerMargin};
  for (qsizetype i = 0; i < 6; ++i) *margins[i] = R::number(m, i, 0, 50);
  return p;
}

SheetObject readObject(const QJsonObject& o) {
  SheetObject s;
  s.id = R::integer(o, "id", 1, 1 << 30);
  // The bound is Button, so a kind added after it would be refused until this is raised.
  s.kind = static_cast<ObjectKind>(R::integer(o, "kind", 0, static_cast<int>(ObjectKind::Button)));
  s.name = R::text(o, "name");
  QJsonArray p = R::array(o, "position");
  s.position = {R::number(p, 0, 0, kLastColumn), R::number(p, 1, 0, kLastRow), R::number(p, 2, 0, kLastColumn),
                R::number(p, 3, 0, kLastRow)};
  // Each coordinate has passed its own range by now, but only comparing the pairs shows a right
  // edge left of the left one.
  if (s.position.x2 < s.position.x1 || s.position.y2 < s.position.y1) R::fail("object position reversed");
  s.text = R::text(o, "text");
  s.items = R::text(o, "items");
  // -1 must be allowed: setObjValue accepts it for a drop down.
  s.value = R::integer(o, "value", -1, 1 << 20);
  s.visible = R::flag(o, "visible");
  s.picture = QByteArray::fromBase64(QByteArray::fromStdString(R::text(o, "picture"))).toStdString();
  s.patternStyle = R::integer(o, "patternStyle", 0, 18);
  s.patternForeground = R::colour(o, "patternForeground");
  s.lineStyle = R::integer(o, "lineStyle", 0, 5);
  return s;
}

// The format number in the file is a position in the file's own list, and `formats` translates it
// to the index in this book. With formats {0, 3, 5}, a cell saying 1 gets 3.
Cell readCell(const QJsonArray& a, const std::vector<std::uint32_t>& formats) {
  Cell c;
  c.format = formats[static_cast<std::size_t>(R::integer(a, 2, 0, static_cast<int>(formats.size()) - 1))];
  // Three elements are an empty cell that carries just its format.
  if (a.size() == 3) return c;
  std::string kind = R::text(a, 3);
  if (kind == "n") {
    // The bounds are the largest finite doubles, so the number may be any finite one.
    c.value = Value::of(R::number(a, 4, -1.7976931348623157e308, 1.7976931348623157e308));
  } else if (kind == "t") {
    c.value = Value::of(R::text(a, 4));
  } else if (kind == "b") {
    c.value = Value::boolean(R::flag(a, 4));
  } else if (kind == "e") {
    c.value = Value::error(R::text(a, 4));
  } else if (kind == "f") {
    try {
      // A formula that no longer parses is reported as a BookError like other damage, so callers
      // need to handle one type.
      c.formula = std::make_shared<const Formula>(Formula::parse(R::text(a, 4)));
    } catch (const FormulaError& e) { R::fail(e.what()); }
  } else {
    R::fail("unknown cell kind");
  }
  return c;
}

// Fills sheet `number`, counted from 1, which must already exist. It leaves that sheet active, so
// the caller has to choose the final active sheet afterwards.
void readSheet(Book& book, int number, const QJsonObject& o, const std::vector<std::uint32_t>& formats) {
  book.setSheetName(number, R::text(o, "name"));
  // Must come before the size setters and activeSheet() below, which take no sheet number and work
  // on the active one.
  book.setSheet(number);
  // The size is read first because maxRow and maxCol are the upper bounds for the positions,
  // headings and cells that follow.
  book.setMaxRow(R::integer(o, "maxRow", 1, kLastRow));
  book.setMaxCol(R::integer(o, "maxCol", 1, kLastColumn));
  Sheet& s = book.activeSheet();
  // Sheets of older files have the default row headings.
  if (o.contains(QLatin1String("rowHeadingWidth"))) s.rowHeadingTwips = R::integer(o, "rowHeadingWidth", 0, 0xFFFF);
  s.isProtected = R::flag(o, "protected");
  QJsonArray active = R::array(o, "active"), sel = R::array(o, "selection"), top = R::array(o, "top");
  s.activeRow = R::integer(active, 0, 1, s.maxRow);
  s.activeCol = R::integer(active, 1, 1, s.maxCol);
  s.selection = {R::integer(sel, 0, 1, s.maxRow), R::integer(sel, 1, 1, s.maxCol), R::integer(sel, 2, 1, s.maxRow),
                 R::integer(sel, 3, 1, s.maxCol)};
  s.topRow = R::integer(top, 0, 1, s.maxRow);
  s.leftCol = R::integer(top, 1, 1, s.maxCol);
  s.selectedObject = R::integer(o, "selectedObject", 0, 1 << 30);
  s.print = readPrint(R::object(o, "print"));
  for (const QJsonValue& v : R::array(o, "columns")) {
    // An entry that is not an array becomes an empty one here, and the first read from it throws
    // "array too short". Rows and cells below work the same way.
    QJsonArray c = v.toArray();
    s.columns[R::integer(c, 0, 1, s.maxCol)] = {R::integer(c, 1, 0, 0xFFFF), R::flag(c, 2), R::text(c, 3)};
  }
  for (const QJsonValue& v : R::array(o, "rows")) {
    QJsonArray r = v.toArray();
    // Rows of older files have no heading.
    s.rows[R::integer(r, 0, 1, s.maxRow)] = {R::integer(r, 1, 0, 8192), R::flag(r, 2),
                                             r.size() > 3 ? R::text(r, 3) : std::string()};
  }
  for (const QJsonValue& v : R::array(o, "cells")) {
    QJsonArray c = v.toArray();
    CellKey key{R::integer(c, 0, 1, s.maxRow), R::integer(c, 1, 1, s.maxCol)};
    // The end hint makes each insertion cheap while keys ascend. Keys out of order still land in
    // the right place, and a repeated key overwrites the earlier cell.
    s.cells.insert_or_assign(s.cells.end(), key, readCell(c, formats));  // written in order
  }
  // An entry that is no record turns into an empty object and fails on the missing "id".
  for (const QJsonValue& v : R::array(o, "objects")) s.objects.push_back(readObject(v.toObject()));
}

}  // namespace

QByteArray ownFormat(const Book& book) {
  QJsonArray formats, names, sheets, palette;
  // The list keeps the book's order, because cells refer to their format by its position here.
  for (const CellFormat& f : book.formats()) formats.append(format(f));
  for (const auto& [key, name] : book.definedNames())
    names.append(QJsonArray{textJson(name.name), textJson(name.text), name.sheet + 1});
  for (const Sheet& s : book.sheets()) sheets.append(sheetJson(s));
  for (Colour c : book.palette()) palette.append(static_cast<qint64>(c));
  const ViewSettings& v = book.view();
  QJsonObject root{{"format", kMagic},
                   {"version", kVersion},
                   {"activeSheet", book.sheet()},
                   {"widthUnits", static_cast<int>(book.colWidthUnits())},
                   {"bookProtected", book.bookProtected()},
                   {"view", QJsonArray{v.showTabs, v.showHScrollBar, v.showVScrollBar, v.showRowHeading,
                                       v.showColHeading, v.showGridLines}},
                   {"palette", palette},
                   {"formats", formats},
                   {"names", names},
                   {"sheets", sheets}};
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The order of steps matters: formats before the sheets whose cells use them, sheets before the
// names that refer to them, and the active sheet at the end.
Book bookFromOwnFormat(const QByteArray& data) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(data, &error);
  // Text that does not parse gives a null document, so this one test covers broken JSON as well as
  // a top level that is not an object.
  if (!document.isObject()) R::fail(error.errorString().toStdString());
  QJsonObject root = document.object();
  if (R::text(root, "format") != kMagic) R::fail("unknown format");
  // Numbers up to 1000 are read as valid so that a newer file gets this message and not "number
  // out of range".
  if (R::integer(root, "version", 1, 1000) > kVersion) R::fail("a later version");
  Book book;
  book.setColWidthUnits(static_cast<WidthUnits>(R::integer(root, "widthUnits", 0, 1)));
  book.setBookProtected(R::flag(root, "bookProtected"));
  QJsonArray view = R::array(root, "view");
  ViewSettings& v = book.view();
  // Same order as the "view" array in ownFormat.
  bool* flags[] = {&v.showTabs,       &v.showHScrollBar, &v.showVScrollBar,
                   &v.showRowHeading, &v.showColHeading, &v.showGridLines};
  for (qsizetype i = 0; i < 6; ++i) *flags[i] = R::flag(view, i);
  QJsonArray palette = R::array(root, "palette");
  // The book's palette sets the count: a shorter list in the file throws, and further entries are
  // ignored.
  for (int i = 0; i < static_cast<int>(book.palette().size()); ++i) book.setPaletteEntry(i, R::colour(palette, i));
  std::vector<std::uint32_t> formats;
  // formatIndex decides the number in this book, which may differ from the position in the file;
  // the vector keeps the link between them.
  for (const QJsonValue& f : R::array(root, "formats")) formats.push_back(book.formatIndex(readFormat(f.toObject())));
  if (formats.empty()) R::fail("no formats");
  QJsonArray sheets = R::array(root, "sheets");
  // Between 1 and 256 sheets are accepted.
  if (sheets.isEmpty() || sheets.size() > 256) R::fail("no sheets");
  book.setNumSheets(static_cast<int>(sheets.size()));
  // This pass must finish before readSheet gives out real names. Otherwise a file whose first
  // sheet is called like the still unread second one could clash with it.
  for (int i = 0; i < static_cast<int>(sheets.size()); ++i)
    book.setSheetName(i + 1, "\x01" + std::to_string(i));  // frees every name for the real ones
  for (int i = 0; i < static_cast<int>(sheets.size()); ++i) readSheet(book, i + 1, R::object(sheets, i), formats);
  // Ids must be unique across the book, not just within a sheet: ownerOf stops at the first sheet
  // that has the id, so a second object with it could not be reached.
  std::set<int> ids;
  for (const Sheet& s : book.sheets())
    for (const SheetObject& o : s.objects)
      if (!ids.insert(o.id).second) R::fail("object id twice");
  for (const QJsonValue& n : R::array(root, "names")) {
    QJsonArray name = n.toArray();
    // setDefinedName takes no sheet, so the one the name belongs to is made active first.
    book.setSheet(R::integer(name, 2, 1, book.numSheets()));
    book.setDefinedName(R::text(name, 0), R::text(name, 1));
  }
  // Comes last because readSheet and the loop over the names both change the active sheet.
  book.setSheet(R::integer(root, "activeSheet", 1, book.numSheets()));
  return book;
}

}  // namespace sheet
