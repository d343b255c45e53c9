#include <QXmlStreamWriter>
#include <charconv>
#include <set>

#include "Zip.h"
#include "sheet/BookFile.h"

namespace sheet {
namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kStylesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr int kFirstCustomNumberFormat = 164;

const char* kPatterns[] = {"darkGray",      "mediumGray", "lightGray", "gray125",   "gray0625",    "darkHorizontal",
                           "darkVertical",  "darkDown",   "darkUp",    "darkGrid",  "darkTrellis", "lightHorizontal",
                           "lightVertical", "lightDown",  "lightUp",   "lightGrid", "lightTrellis"};

QString number(double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

QString argb(Colour bgr) {
  return QStringLiteral("FF%1%2%3")
      .arg(bgr & 0xFF, 2, 16, QChar('0'))
      .arg((bgr >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((bgr >> 16) & 0xFF, 2, 16, QChar('0'))
      .toUpper();
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Writes one XML part.
class Part {
 public:
  Part() : xml_(&data_) {
    xml_.setAutoFormatting(false);
    xml_.writeStartDocument(QStringLiteral("1.0"), true);
  }
  QXmlStreamWriter& xml() { return xml_; }
  QByteArray finish() {
    xml_.writeEndDocument();
    return data_;
  }
  void attribute(const char* name, const QString& value) { xml_.writeAttribute(QLatin1String(name), value); }
  void attribute(const char* name, double value) { attribute(name, number(value)); }
  void start(const char* name) { xml_.writeStartElement(QLatin1String(name)); }
  void end() { xml_.writeEndElement(); }
  void text(const char* name, const QString& text) { xml_.writeTextElement(QLatin1String(name), text); }

 private:
  QByteArray data_;
  QXmlStreamWriter xml_;
};

QByteArray contentTypes(int sheets) {
  Part p;
  p.start("Types");
  p.attribute("xmlns", QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
  auto defaultType = [&](const char* extension, const char* type) {
    p.start("Default");
    p.attribute("Extension", QLatin1String(extension));
    p.attribute("ContentType", QLatin1String(type));
    p.end();
  };
  auto overrideType = [&](const QString& part, const char* type) {
    p.start("Override");
    p.attribute("PartName", part);
    p.attribute("ContentType", QLatin1String(type));
    p.end();
  };
  defaultType("rels", "application/vnd.openxmlformats-package.relationships+xml");
  defaultType("xml", "application/xml");
  overrideType(QStringLiteral("/xl/workbook.xml"),
               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
  overrideType(QStringLiteral("/xl/styles.xml"),
               "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
  for (int i = 1; i <= sheets; ++i)
    overrideType(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(i),
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
  p.end();
  return p.finish();
}

QByteArray relationships(const std::vector<std::pair<QString, QString>>& targets) {
  Part p;
  p.start("Relationships");
  p.attribute("xmlns", QLatin1String(kPackageRelationships));
  int id = 1;
  for (const auto& [type, target] : targets) {
    p.start("Relationship");
    p.attribute("Id", QStringLiteral("rId%1").arg(id++));
    p.attribute("Type", type);
    p.attribute("Target", target);
    p.end();
  }
  p.end();
  return p.finish();
}

QByteArray workbook(const Book& book) {
  Part p;
  p.start("workbook");
  p.attribute("xmlns", QLatin1String(kMain));
  p.attribute("xmlns:r", QLatin1String(kRelationships));
  if (book.bookProtected()) {
    p.start("workbookProtection");
    p.attribute("lockStructure", QStringLiteral("1"));
    p.end();
  }
  p.start("bookViews");
  p.start("workbookView");
  p.attribute("activeTab", book.sheet() - 1);
  p.attribute("showSheetTabs", book.view().showTabs ? 1 : 0);
  p.attribute("showHorizontalScroll", book.view().showHScrollBar ? 1 : 0);
  p.attribute("showVerticalScroll", book.view().showVScrollBar ? 1 : 0);
  p.end();
  p.end();
  p.start("sheets");
  for (int i = 1; i <= book.numSheets(); ++i) {
    p.start("sheet");
    p.attribute("name", qs(book.sheetName(i)));
    p.attribute("sheetId", i);
    p.attribute("r:id", QStringLiteral("rId%1").arg(i));
    p.end();
  }
  p.end();
  if (!book.definedNames().empty()) {
    p.start("definedNames");
    for (const auto& [key, name] : book.definedNames()) {
      auto reference = parseReference(name.text);
      if (reference && reference->sheet.empty()) reference->sheet = book.sheetName(name.sheet + 1);
      p.xml().writeStartElement(QStringLiteral("definedName"));
      p.attribute("name", qs(name.name));
      p.xml().writeCharacters(qs(reference ? referenceText(*reference) : name.text));
      p.end();
    }
    p.end();
  }
  p.end();
  return p.finish();
}

QByteArray styles(const Book& book) {
  const auto& formats = book.formats();
  std::vector<std::string> custom;
  auto numberFormatId = [&](const std::string& pattern) {
    if (pattern.empty() || pattern == kGeneral) return 0;
    auto it = std::find(custom.begin(), custom.end(), pattern);
    if (it == custom.end()) it = custom.insert(custom.end(), pattern);
    return kFirstCustomNumberFormat + static_cast<int>(it - custom.begin());
  };
  std::vector<int> ids;
  for (const CellFormat& f : formats) ids.push_back(numberFormatId(f.numberFormat));

  Part p;
  p.start("styleSheet");
  p.attribute("xmlns", QLatin1String(kMain));
  p.start("numFmts");
  p.attribute("count", static_cast<double>(custom.size()));
  for (std::size_t i = 0; i < custom.size(); ++i) {
    p.start("numFmt");
    p.attribute("numFmtId", kFirstCustomNumberFormat + static_cast<double>(i));
    p.attribute("formatCode", qs(custom[i]));
    p.end();
  }
  p.end();

  p.start("fonts");
  for (const CellFormat& f : formats) {
    p.start("font");
    if (f.font.bold) p.start("b"), p.end();
    if (f.font.italic) p.start("i"), p.end();
    if (f.font.underline) p.start("u"), p.end();
    p.start("sz");
    p.attribute("val", f.font.size);
    p.end();
    p.start("color");
    p.attribute("rgb", argb(f.font.colour));
    p.end();
    p.start("name");
    p.attribute("val", qs(f.font.name));
    p.end();
    p.end();
  }
  p.end();

  p.start("fills");
  auto fill = [&](const QString& pattern, const Fill* colours) {
    p.start("fill");
    p.start("patternFill");
    p.attribute("patternType", pattern);
    if (colours) {
      p.start("fgColor");
      p.attribute("rgb", argb(colours->foreground));
      p.end();
      p.start("bgColor");
      p.attribute("rgb", argb(colours->background));
      p.end();
    }
    p.end();
    p.end();
  };
  fill(QStringLiteral("none"), nullptr);
  fill(QStringLiteral("gray125"), nullptr);
  for (const CellFormat& f : formats) {
    int pattern = f.fill.pattern;
    QString name = pattern <= 0   ? QStringLiteral("none")
                   : pattern == 1 ? QStringLiteral("solid")
                                  : QLatin1String(kPatterns[std::min(pattern - 2, 16)]);
    fill(name, pattern > 0 ? &f.fill : nullptr);
  }
  p.end();

  p.start("borders");
  for (const CellFormat& f : formats) {
    p.start("border");
    for (auto [side, border] :
         {std::pair{"left", &f.left}, {"right", &f.right}, {"top", &f.top}, {"bottom", &f.bottom}}) {
      static const char* names[] = {"", "thin", "medium", "thick", "dashed", "dotted"};
      p.start(side);
      if (border->style != BorderStyle::None) {
        p.attribute("style", QLatin1String(names[static_cast<int>(border->style)]));
        p.start("color");
        p.attribute("rgb", argb(border->colour));
        p.end();
      }
      p.end();
    }
    p.start("diagonal");
    p.end();
    p.end();
  }
  p.end();

  p.start("cellStyleXfs");
  p.start("xf");
  p.end();
  p.end();
  p.start("cellXfs");
  for (std::size_t i = 0; i < formats.size(); ++i) {
    const CellFormat& f = formats[i];
    p.start("xf");
    p.attribute("numFmtId", ids[i]);
    p.attribute("fontId", static_cast<double>(i));
    p.attribute("fillId", static_cast<double>(i + 2));
    p.attribute("borderId", static_cast<double>(i));
    p.attribute("xfId", 0);
    p.attribute("applyNumberFormat", 1);
    p.attribute("applyProtection", 1);
    if (f.alignment != Alignment::General) {
      static const char* names[] = {"general", "left", "center", "right"};
      p.attribute("applyAlignment", 1);
      p.start("alignment");
      p.attribute("horizontal", QLatin1String(names[static_cast<int>(f.alignment)]));
      p.end();
    }
    p.start("protection");
    p.attribute("locked", f.locked ? 1 : 0);
    p.attribute("hidden", f.hidden ? 1 : 0);
    p.end();
    p.end();
  }
  p.end();
  p.end();
  return p.finish();
}

void cell(Part& p, const CellKey& key, const Cell& c, const Value& v) {
  p.start("c");
  p.attribute("r", QString::fromStdString(columnLetters(key.col) + std::to_string(key.row)));
  if (c.format) p.attribute("s", c.format);
  const char* type = v.kind == Value::Kind::Text    ? (c.formula ? "str" : "inlineStr")
                     : v.kind == Value::Kind::Bool  ? "b"
                     : v.kind == Value::Kind::Error ? "e"
                                                    : nullptr;
  if (type) p.attribute("t", QLatin1String(type));
  if (c.formula) p.text("f", qs(c.formula->text()));
  switch (v.kind) {
    case Value::Kind::Number: p.text("v", number(v.number)); break;
    case Value::Kind::Bool: p.text("v", v.number != 0 ? QStringLiteral("1") : QStringLiteral("0")); break;
    case Value::Kind::Error: p.text("v", qs(v.text)); break;
    case Value::Kind::Text:
      if (c.formula) {
        p.text("v", qs(v.text));
      } else {
        p.start("is");
        p.start("t");
        p.attribute("xml:space", QStringLiteral("preserve"));
        p.xml().writeCharacters(qs(v.text));
        p.end();
        p.end();
      }
      break;
    default: break;
  }
  p.end();
}

QByteArray worksheet(const Book& book, int number) {
  const Sheet& s = book.sheetAt(number);
  Part p;
  p.start("worksheet");
  p.attribute("xmlns", QLatin1String(kMain));
  p.attribute("xmlns:r", QLatin1String(kRelationships));
  if (s.print.fitToPage) {
    p.start("sheetPr");
    p.start("pageSetUpPr");
    p.attribute("fitToPage", 1);
    p.end();
    p.end();
  }
  p.start("sheetViews");
  p.start("sheetView");
  if (number == book.sheet()) p.attribute("tabSelected", 1);
  p.attribute("workbookViewId", 0);
  p.end();
  p.end();
  p.start("sheetFormatPr");
  p.attribute("defaultRowHeight", kDefaultRowTwips / 20.0);
  p.end();
  if (!s.columns.empty()) {
    p.start("cols");
    for (const auto& [col, info] : s.columns) {
      p.start("col");
      p.attribute("min", col);
      p.attribute("max", col);
      p.attribute("width", static_cast<double>(info.widthTwips) / kTwipsPerCharacter);
      p.attribute("customWidth", 1);
      if (info.hidden) p.attribute("hidden", 1);
      p.end();
    }
    p.end();
  }
  p.start("sheetData");
  std::set<int> rows;
  for (const auto& [key, c] : s.cells) rows.insert(key.row);
  for (const auto& [row, info] : s.rows) rows.insert(row);
  auto next = s.cells.begin();
  for (int row : rows) {
    p.start("row");
    p.attribute("r", row);
    if (auto it = s.rows.find(row); it != s.rows.end()) {
      p.attribute("ht", it->second.heightTwips / 20.0);
      p.attribute("customHeight", 1);
      if (it->second.hidden) p.attribute("hidden", 1);
    }
    for (; next != s.cells.end() && next->first.row == row; ++next)
      cell(p, next->first, next->second, book.valueAt(number - 1, next->first.row, next->first.col));
    p.end();
  }
  p.end();
  if (s.isProtected) {
    p.start("sheetProtection");
    p.attribute("sheet", 1);
    p.end();
  }
  p.start("printOptions");
  p.attribute("headings", s.print.headings ? 1 : 0);
  p.attribute("gridLines", s.print.gridLines ? 1 : 0);
  p.end();
  p.start("pageMargins");
  p.attribute("left", s.print.leftMargin);
  p.attribute("right", s.print.rightMargin);
  p.attribute("top", s.print.topMargin);
  p.attribute("bottom", s.print.bottomMargin);
  p.attribute("header", s.print.headerMargin);
  p.attribute("footer", s.print.footerMargin);
  p.end();
  p.start("pageSetup");
  p.attribute("orientation", s.print.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
  p.attribute("scale", s.print.scale);
  p.attribute("fitToWidth", s.print.fitWide);
  p.attribute("fitToHeight", s.print.fitTall);
  p.end();
  p.start("headerFooter");
  p.text("oddHeader", qs(s.print.header));
  p.text("oddFooter", qs(s.print.footer));
  p.end();
  p.end();
  return p.finish();
}

}  // namespace

QByteArray xlsxFormat(const Book& book) {
  ZipWriter zip;
  int sheets = book.numSheets();
  zip.add(QStringLiteral("[Content_Types].xml"), contentTypes(sheets));
  zip.add(QStringLiteral("_rels/.rels"),
          relationships({{QLatin1String(kOfficeDocument), QStringLiteral("xl/workbook.xml")}}));
  zip.add(QStringLiteral("xl/workbook.xml"), workbook(book));
  std::vector<std::pair<QString, QString>> parts;
  for (int i = 1; i <= sheets; ++i)
    parts.emplace_back(QLatin1String(kWorksheetType), QStringLiteral("worksheets/sheet%1.xml").arg(i));
  parts.emplace_back(QLatin1String(kStylesType), QStringLiteral("styles.xml"));
  zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), relationships(parts));
  zip.add(QStringLiteral("xl/styles.xml"), styles(book));
  for (int i = 1; i <= sheets; ++i) zip.add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), worksheet(book, i));
  return zip.finish();
}

}  // namespace sheet
