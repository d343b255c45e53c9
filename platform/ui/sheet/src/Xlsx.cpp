// Type 4 through libxlsxwriter: the book's cells, formulas with their results, names, formats,
// columns and rows, protection, print settings, pictures, charts and chart sheets.
#include <xlsxwriter.h>

#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "Utf8.h"
#include "Xlsx.h"
#include "sheet/NumberFormat.h"

namespace sheet {
namespace {

// A twip is a twentieth of a point.
constexpr double kDefaultRowPoints = kDefaultRowTwips / 20.0;
constexpr int kDefaultColumnPixels = 64;  // the library's column without a width
constexpr double kChartPixelsWide = 480;  // the library's chart before scaling
constexpr double kChartPixelsHigh = 288;

// Failures of the export leave as a BookError, which unwinds through Workbook's destructor and the
// temporary file in writeXlsx.
[[noreturn]] void fail(const std::string& what, const std::string& detail) {
  throw BookError("Cannot write " + what + ": " + detail);
}

void check(lxw_error error, const std::string& what) {
  if (error != LXW_NO_ERROR) fail(what, lxw_strerror(error));
}

// The file's text is UTF-8: bytes that are not UTF-8 are taken as Latin-1.
std::string utf8(const std::string& bytes) {
  if (isUtf8(bytes)) return bytes;
  // Latin-1 has a character for each byte value, so this conversion cannot fail: a lone byte E9
  // becomes é.
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

lxw_color_t rgb(Colour bgr) {
  // The book keeps red in the low byte and the library in the high one, so the outer bytes swap:
  // 0x0000FF becomes 0xFF0000.
  lxw_color_t colour = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  // A colour equal to the library's mark for "unset" would be taken as no colour at all, so the
  // library's own black constant replaces it.
  return colour == LXW_COLOR_UNSET ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : colour;
}

// The library's patterns for the book's fill patterns 2 and above.
constexpr std::uint8_t kHatches[] = {LXW_PATTERN_DARK_GRAY,      LXW_PATTERN_MEDIUM_GRAY,  LXW_PATTERN_LIGHT_GRAY,
                                     LXW_PATTERN_GRAY_125,       LXW_PATTERN_GRAY_0625,    LXW_PATTERN_DARK_HORIZONTAL,
                                     LXW_PATTERN_DARK_VERTICAL,  LXW_PATTERN_DARK_DOWN,    LXW_PATTERN_DARK_UP,
                                     LXW_PATTERN_DARK_GRID,      LXW_PATTERN_DARK_TRELLIS, LXW_PATTERN_LIGHT_HORIZONTAL,
                                     LXW_PATTERN_LIGHT_VERTICAL, LXW_PATTERN_LIGHT_DOWN,   LXW_PATTERN_LIGHT_UP,
                                     LXW_PATTERN_LIGHT_GRID,     LXW_PATTERN_LIGHT_TRELLIS};

std::uint8_t borderStyle(BorderStyle style) {
  switch (style) {
    case BorderStyle::None: return LXW_BORDER_NONE;
    case BorderStyle::Thin: return LXW_BORDER_THIN;
    case BorderStyle::Medium: return LXW_BORDER_MEDIUM;
    case BorderStyle::Thick: return LXW_BORDER_THICK;
    case BorderStyle::Dashed: return LXW_BORDER_DASHED;
    case BorderStyle::Dotted: return LXW_BORDER_DOTTED;
  }
  // Reached only by a value outside the enumerators, which then draws no border.
  return LXW_BORDER_NONE;
}

// Makes the library's counterpart of one book format. The workbook owns the result, so the pointer
// is valid only until the workbook is closed and must not be freed by the caller.
lxw_format* formatOf(lxw_workbook* workbook, const CellFormat& f) {
  lxw_format* format = workbook_add_format(workbook);
  format_set_font_name(format, utf8(f.font.name).c_str());
  format_set_font_size(format, f.font.size);
  if (f.font.bold) format_set_bold(format);
  if (f.font.italic) format_set_italic(format);
  if (f.font.underline) format_set_underline(format, LXW_UNDERLINE_SINGLE);
  format_set_font_color(format, rgb(f.font.colour));
  if (f.numberFormat != kGeneral) format_set_num_format(format, utf8(f.numberFormat).c_str());
  // A solid fill needs only the foreground colour, while the hatches below use both. Pattern 0
  // sets nothing and leaves the cell unfilled.
  if (f.fill.pattern == 1) {
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_fg_color(format, rgb(f.fill.foreground));
  } else if (f.fill.pattern >= 2) {
    // Pattern 2 takes entry 0 and pattern 18 the last, entry 16; higher numbers are held at 16 so
    // that they stay inside the table.
    format_set_pattern(format, kHatches[std::min(f.fill.pattern - 2, 16)]);
    format_set_fg_color(format, rgb(f.fill.foreground));
    format_set_bg_color(format, rgb(f.fill.background));
  }
  format_set_left(format, borderStyle(f.left.style));
  format_set_left_color(format, rgb(f.left.colour));
  format_set_top(format, borderStyle(f.top.style));
  format_set_top_color(format, rgb(f.top.colour));
  format_set_right(format, borderStyle(f.right.style));
  format_set_right_color(format, rgb(f.right.colour));
  format_set_bottom(format, borderStyle(f.bottom.style));
  format_set_bottom_color(format, rgb(f.bottom.colour));
  // Indexed by the alignment's numeric value, so the order here must follow the enumerators'
  // order, and a new enumerator needs an entry.
  static constexpr std::uint8_t alignments[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
  format_set_align(format, alignments[static_cast<int>(f.alignment)]);
  if (!f.locked) format_set_unlocked(format);
  if (f.hidden) format_set_hidden(format);
  return format;
}

// The library writes a number with 16 significant digits. One that takes 17 to be itself would come
// back as another number (289.99999999999994 as 289.9999999999999); it is written as a spreadsheet
// shows it, to 15 significant digits (290).
double writtenNumber(double value) {
  char text[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, so
  // its digits tell how many the number needs.
  const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const std::string_view shortest(text, static_cast<std::size_t>(end - text));
  // The exponent is cut off so that its digits are not counted: 1.5e+10 has two.
  const std::string_view mantissa = shortest.substr(0, shortest.find('e'));
  const auto digits = std::count_if(mantissa.begin(), mantissa.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Infinity and NaN have no digits in their text and also return here unchanged.
  if (digits <= 16) return value;
  // Precision 14 counts the digits after the point; with the one before it that makes 15.
  end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14).ptr;
  double rounded = value;
  std::from_chars(text, end, rounded);
  return rounded;
}

// A formula's result as the cached value beside it.
std::string resultText(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Bool: return v.number != 0 ? "TRUE" : "FALSE";
    case Value::Kind::Text:
    case Value::Kind::Error: return utf8(v.text);
    // Numbers do not need text, as writeCell passes them to the library as numbers; an empty
    // result becomes an empty string.
    default: return {};
  }
}

// Writes one cell from its stored content and its computed value. The format may apply to a cell
// without any value, and a refusal by the library is reported with the cell's address, such as
// "cell B3".
void writeCell(lxw_worksheet* sheet, const CellKey& key, const Cell& cell, const Value& value, lxw_format* format) {
  // The book counts rows and columns from 1, the library from 0.
  auto row = static_cast<lxw_row_t>(key.row - 1);
  auto col = static_cast<lxw_col_t>(key.col - 1);
  std::string where = "cell " + columnLetters(key.col) + std::to_string(key.row);
  // Formulas are handled first because their value can be of any kind; without this the switch
  // below would store just the result and lose the formula.
  if (cell.formula) {
    std::string formula = utf8(cell.formula->text());
    if (value.kind == Value::Kind::Number)
      return check(worksheet_write_formula_num(sheet, row, col, formula.c_str(), format, writtenNumber(value.number)),
                   where);
    // Every result that is not a number is cached as text, a truth value as TRUE or FALSE.
    return check(worksheet_write_formula_str(sheet, row, col, formula.c_str(), format, resultText(value).c_str()),
                 where);
  }
  switch (value.kind) {
    // A blank is still written so that the cell keeps its format, such as a fill or border.
    case Value::Kind::Empty: return check(worksheet_write_blank(sheet, row, col, format), where);
    case Value::Kind::Number:
      return check(worksheet_write_number(sheet, row, col, writtenNumber(value.number), format), where);
    case Value::Kind::Bool: return check(worksheet_write_boolean(sheet, row, col, value.number != 0, format), where);
    case Value::Kind::Text:
      return check(worksheet_write_string(sheet, row, col, utf8(value.text).c_str(), format), where);
    // A constant error is written as a formula made of the error's own text, with the same text as
    // its cached result.
    case Value::Kind::Error: {
      std::string error = utf8(value.text);
      return check(worksheet_write_formula_str(sheet, row, col, error.c_str(), format, error.c_str()), where);
    }
  }
}

// Columns and rows as the library sizes them, in pixels.
int columnPixels(const ColumnInfo& info) {
  // A hidden column takes no room, whatever width it keeps for when it is shown again.
  if (info.hidden) return 0;
  double width = info.widthTwips / static_cast<double>(kTwipsPerCharacter);
  // From one character up, each character takes 7 pixels plus 5 of padding: width 10 gives 75.
  // Narrower columns scale by 12 without padding, so 0.5 gives 6. Adding 0.5 before the cast
  // rounds to the nearest pixel.
  return width < 1 ? static_cast<int>(width * 12 + 0.5) : static_cast<int>(width * 7 + 0.5) + 5;
}
// Twips go to points by 20 and to pixels by 4/3, with the fraction dropped: 300 twips are 15
// points and 20 pixels, and 310 twips are also 20.
int rowPixels(const RowInfo& info) { return info.hidden ? 0 : static_cast<int>(4.0 / 3.0 * info.heightTwips / 20); }

// Pixels from the sheet's edge to a fractional 0-based coordinate.
template <typename Info>
double pixelsTo(double coordinate, const std::map<int, Info>& infos, int defaultPixels, int (*pixels)(const Info&)) {
  double whole = std::floor(coordinate);
  auto count = static_cast<int>(whole);
  // All whole lines before the coordinate are first counted at the default size, then the loop
  // corrects those with a size of their own. For columns at 2.5 with column 1 at 100 pixels: 2 *
  // 64 + 36 = 164, plus half of column 3, 32, gives 196.
  double before = static_cast<double>(count) * defaultPixels;
  for (const auto& [index, info] : infos) {
    // Keys count from 1 and ascend, so keys up to count are the lines wholly before the coordinate
    // and the first larger one ends the search.
    if (index > count) break;
    before += pixels(info) - defaultPixels;
  }
  // The fraction falls inside line count + 1 and is a share of that line's own size, which is zero
  // when it is hidden.
  auto next = infos.find(count + 1);
  return before + (coordinate - whole) * (next == infos.end() ? defaultPixels : pixels(next->second));
}

struct PixelPoint {
  double x = 0, y = 0;
};

PixelPoint pixelsAt(const Sheet& sheet, double x, double y) {
  // Cut to whole pixels just as rowPixels does, so that default rows and rows with an entry of the
  // same height measure alike.
  int defaultRow = static_cast<int>(4.0 / 3.0 * kDefaultRowPoints);
  return {pixelsTo(x, sheet.columns, kDefaultColumnPixels, columnPixels),
          pixelsTo(y, sheet.rows, defaultRow, rowPixels)};
}

// The width and height a PNG declares in its header; false for anything else.
bool pngSize(const std::string& png, double& width, double& height) {
  // The eight signature bytes, then the length and type of the IHDR chunk, which must come first
  // in a PNG. The text holds zero bytes, so the comparison below gives its length explicitly.
  static constexpr char signature[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
  // Width and height follow in bytes 16 to 23, hence at least 24 bytes.
  if (png.size() < 24 || png.compare(0, 16, signature, 16) != 0) return false;
  auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    // PNG stores its numbers with the high byte first: 00 00 01 00 is 256.
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return value;
  };
  width = word(16);
  height = word(20);
  // A zero size is refused because placeOver divides by both.
  return width > 0 && height > 0;
}

// The offset in the position's first cell and the scale of something of width by height pixels
// stretched over the cells the position covers.
template <class Options>
void placeOver(const Sheet& sheet, const ObjectPosition& p, double width, double height, Options& options) {
  // Both corners are measured in pixels from the sheet's edge, so resized and hidden lines between
  // them count at their real size. Something 480 pixels wide over 240 pixels of columns gets an
  // x_scale of 0.5.
  PixelPoint from = pixelsAt(sheet, p.x1, p.y1), to = pixelsAt(sheet, p.x2, p.y2);
  // The offset is measured from the corner of the cell holding the top left point, the same cell
  // the callers pass to the library as the anchor.
  PixelPoint cell = pixelsAt(sheet, std::floor(p.x1), std::floor(p.y1));
  options.x_offset = static_cast<std::int32_t>(std::lround(from.x - cell.x));
  options.y_offset = static_cast<std::int32_t>(std::lround(from.y - cell.y));
  options.x_scale = (to.x - from.x) / width;
  options.y_scale = (to.y - from.y) / height;
}

// A picture over the cells its position covers; one the library cannot place is left out.
void writePicture(lxw_worksheet* worksheet, const Sheet& sheet, const SheetObject& picture) {
  double width = 0, height = 0;
  if (!pngSize(picture.picture, width, height)) return;
  const ObjectPosition& p = picture.position;
  lxw_image_options options{};
  placeOver(sheet, p, width, height, options);
  // The options only point at this text, so it must stay alive through the insert call below.
  std::string name = utf8(picture.name);
  options.description = name.data();
  // The position already counts from 0, so unlike cell keys it needs no - 1; the cast drops the
  // fraction, which placeOver has put into the offset.
  worksheet_insert_image_buffer_opt(worksheet, static_cast<lxw_row_t>(p.y1), static_cast<lxw_col_t>(p.x1),
                                    reinterpret_cast<const unsigned char*>(picture.picture.data()),
                                    picture.picture.size(), &options);
}

// A series' values as a range, of the sheet named when the reference names none; the library reads
// its cached values from there.
std::string seriesRange(const Book& book, const std::string& sheetName, const std::string& values) {
  // A defined name is tried first and replaced by the reference it stands for.
  std::string named = book.definedReference(values);
  if (!named.empty()) return "=" + utf8(named);
  auto reference = parseReference(values);
  // On a sheet named Data, A1:A9 becomes =Data!A1:A9. With an empty sheetName the reference stays
  // unqualified, and text that does not parse is passed on as it is.
  if (reference && reference->sheet.empty()) reference->sheet = sheetName;
  return "=" + utf8(reference ? referenceText(*reference) : values);
}

void axisSettings(lxw_chart_axis* axis, const ChartAxis& settings) {
  if (!settings.title.empty()) chart_axis_set_name(axis, utf8(settings.title).c_str());
  if (settings.reversed) chart_axis_set_reverse(axis);
  if (settings.crossesAtMinimum) chart_axis_set_crossing_min(axis);
  // Limits are optional; one that is not set is left to the library's default.
  if (settings.minimum) chart_axis_set_min(axis, *settings.minimum);
  if (settings.maximum) chart_axis_set_max(axis, *settings.maximum);
}

void seriesLook(lxw_chart_series* line, const Chart& chart, const ChartSeries& series) {
  // A line chart gets automatic markers and keeps the default line colours; the series colour is
  // used only for the scatter kind.
  if (chart.kind == ChartKind::Lines) {
    chart_series_set_marker_type(line, LXW_CHART_MARKER_AUTOMATIC);
    return;
  }
  lxw_chart_line pen{};
  pen.color = rgb(series.colour);
  chart_series_set_line(line, &pen);
}

// The chart of a worksheet (whose name stands for unqualified references) or of a chart sheet.
lxw_chart* chartOf(lxw_workbook* workbook, const Book& book, const std::string& sheetName, const Chart& chart) {
  // The chart belongs to the workbook, which frees it on closing. It appears in the file only once
  // a caller inserts it into a worksheet or chart sheet.
  lxw_chart* out =
      workbook_add_chart(workbook, chart.kind == ChartKind::Lines ? LXW_CHART_LINE : LXW_CHART_SCATTER_STRAIGHT);
  if (!out) fail("a chart of sheet " + utf8(sheetName), "the library refused it");
  for (const ChartSeries& series : chart.series) {
    lxw_chart_series* line = chart_add_series(out, seriesRange(book, sheetName, series.xValues).c_str(),
                                              seriesRange(book, sheetName, series.yValues).c_str());
    if (!line) fail("series " + utf8(series.name), "the library refused it");
    // The library takes a name that starts with "=" as a reference to a cell, and seriesRange
    // supplies that sign. The temporary strings behind c_str() live until the call has returned.
    chart_series_set_name(line, series.nameReference.empty()
                                    ? utf8(series.name).c_str()
                                    : seriesRange(book, sheetName, series.nameReference).c_str());
    seriesLook(line, chart, series);
  }
  if (!chart.hasLegend) chart_legend_set_position(out, LXW_CHART_LEGEND_NONE);
  axisSettings(out->x_axis, chart.xAxis);
  axisSettings(out->y_axis, chart.yAxis);
  return out;
}

void writeChart(lxw_workbook* workbook, lxw_worksheet* worksheet, const Book& book, const Sheet& sheet,
                const Chart& chart) {
  lxw_chart* out = chartOf(workbook, book, sheet.name, chart);
  const ObjectPosition& p = chart.position;
  lxw_chart_options options{};
  // The scale is relative to the library's unscaled chart size, so the two constants must match
  // what the library draws.
  placeOver(sheet, p, kChartPixelsWide, kChartPixelsHigh, options);
  check(
      worksheet_insert_chart_opt(worksheet, static_cast<lxw_row_t>(p.y1), static_cast<lxw_col_t>(p.x1), out, &options),
      "a chart of sheet " + utf8(sheet.name));
}

// The library stores no chart without series: such a chart sheet is left out of the file.
void writeChartSheet(lxw_workbook* workbook, const Book& book, const ChartSheet& chartSheet) {
  if (chartSheet.chart.series.empty()) return;
  const std::string name = utf8(chartSheet.name);
  lxw_chartsheet* sheet = workbook_add_chartsheet(workbook, name.c_str());
  if (!sheet) fail("chart sheet " + name, "the name is refused");
  // A chart sheet has no cells of its own, so no sheet name is passed to complete unqualified
  // references.
  check(chartsheet_set_chart(sheet, chartOf(workbook, book, {}, chartSheet.chart)), "chart sheet " + name);
}

void writePrintSettings(lxw_worksheet* worksheet, const PrintSettings& print, bool screenGridLines) {
  if (print.landscape)
    worksheet_set_landscape(worksheet);
  else
    worksheet_set_portrait(worksheet);
  // In the library the later of print scale and fit to pages wins, so the scale has to be set
  // first for fitToPage to take effect.
  worksheet_set_print_scale(worksheet, static_cast<std::uint16_t>(print.scale));
  if (print.fitToPage)
    worksheet_fit_to_pages(worksheet, static_cast<std::uint16_t>(print.fitWide),
                           static_cast<std::uint16_t>(print.fitTall));
  if (print.headings) worksheet_print_row_col_headers(worksheet);
  // One call sets both the screen and the print grid lines, and a second call would replace the
  // first, so the flags are combined.
  worksheet_gridlines(worksheet, static_cast<std::uint8_t>((screenGridLines ? int{LXW_SHOW_SCREEN_GRIDLINES} : 0) |
                                                           (print.gridLines ? int{LXW_SHOW_PRINT_GRIDLINES} : 0)));
  worksheet_set_margins(worksheet, print.leftMargin, print.rightMargin, print.topMargin, print.bottomMargin);
  lxw_header_footer_options header{}, footer{};
  header.margin = print.headerMargin;
  footer.margin = print.footerMargin;
  check(worksheet_set_header_opt(worksheet, utf8(print.header).c_str(), &header), "the page header");
  check(worksheet_set_footer_opt(worksheet, utf8(print.footer).c_str(), &footer), "the page footer");
}

void writeSheet(lxw_workbook* workbook, const Book& book, int number, const std::vector<lxw_format*>& formats) {
  const Sheet& s = book.sheetAt(number);
  lxw_worksheet* worksheet = workbook_add_worksheet(workbook, utf8(s.name).c_str());
  if (!worksheet) fail("sheet " + utf8(s.name), "the name is refused");
  // Sheet numbers count from 1 here, as in book.sheet(); valueAt further down takes them from 0.
  if (number == book.sheet()) worksheet_activate(worksheet);
  // The same default height that pixelsAt uses, so that pictures and charts land where they were
  // measured.
  worksheet_set_default_row(worksheet, kDefaultRowPoints, LXW_FALSE);
  for (const auto& [col, info] : s.columns) {
    lxw_row_col_options options{};
    options.hidden = info.hidden;
    auto c = static_cast<lxw_col_t>(col - 1);
    // The range has the same first and last column, so each entry sizes just one.
    check(worksheet_set_column_opt(worksheet, c, c, info.widthTwips / static_cast<double>(kTwipsPerCharacter), nullptr,
                                   &options),
          "column " + columnLetters(col));
  }
  for (const auto& [row, info] : s.rows) {
    lxw_row_col_options options{};
    options.hidden = info.hidden;
    check(worksheet_set_row_opt(worksheet, static_cast<lxw_row_t>(row - 1), info.heightTwips / 20.0, nullptr, &options),
          "row " + std::to_string(row));
  }
  // A cell's format is an index into formats, which must therefore be in the order of the book's
  // own list.
  for (const auto& [key, cell] : s.cells)
    writeCell(worksheet, key, cell, book.valueAt(number - 1, key.row, key.col), formats[cell.format]);
  for (const SheetObject& object : s.objects)
    if (object.kind == ObjectKind::Picture && object.visible) writePicture(worksheet, s, object);
  for (const Chart& chart : s.charts) writeChart(workbook, worksheet, book, s, chart);
  // Protected without a password and with the default permissions. The locked and hidden flags set
  // in formatOf take effect only under this protection.
  if (s.isProtected) worksheet_protect(worksheet, nullptr, nullptr);
  // The screen grid lines are a setting of the book's view, so every sheet gets the same.
  writePrintSettings(worksheet, s.print, book.view().showGridLines);
}

void writeNames(lxw_workbook* workbook, const Book& book) {
  for (const auto& [key, name] : book.definedNames()) {
    std::string text = "=" + utf8(book.definedReference(name.name));
    check(workbook_define_name(workbook, name.name.c_str(), text.c_str()), "name " + name.name);
  }
}

// Closes the workbook, writing its file, also when a step before failed.
class Workbook {
 public:
  Workbook(const std::string& path, const std::string& folder) : folder_(folder) {
    lxw_workbook_options options{};
    // The options hold a bare pointer, so it points into the member, which lives as long as the
    // workbook does.
    options.tmpdir = folder_.data();
    workbook_ = workbook_new_opt(path.c_str(), &options);
    // A constructor that throws gets no destructor call, and here there is no workbook to close
    // yet.
    if (!workbook_) fail(path, "the library refused it");
  }
  ~Workbook() {
    // Reached with a workbook only when close was not called, as during an exception. Closing is
    // what frees the library's memory; its result is dropped because a destructor must not throw.
    if (workbook_) workbook_close(workbook_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() const { return workbook_; }
  void close(const std::string& path) {
    // The library frees the workbook even when closing fails, so the pointer is cleared first;
    // otherwise the destructor would close it again after check throws.
    lxw_error error = workbook_close(std::exchange(workbook_, nullptr));
    check(error, path);
  }

 private:
  std::string folder_;
  lxw_workbook* workbook_ = nullptr;
};

}  // namespace

void writeXlsx(const Book& book, const std::string& path) {
  QFileInfo target(QString::fromStdString(path));
  std::string folder = target.absolutePath().toStdString();
  // The temporary file is in the target's own folder, so the rename below stays on one file system
  // and can replace the target in one step.
  QTemporaryFile file(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
  if (!file.open()) fail(path, file.errorString().toStdString());
  // Opening created the file and settled its name; it is closed again because the library opens it
  // by that name.
  file.close();
  std::string temporary = file.fileName().toStdString();
  {
    // The inner scope ends the workbook before the file is renamed. If anything in it throws, the
    // workbook is closed first, then the temporary file is removed and the old target stays
    // untouched.
    Workbook workbook(temporary, folder);
    std::vector<lxw_format*> formats;
    for (const CellFormat& f : book.formats()) formats.push_back(formatOf(workbook.get(), f));
    // Worksheets are added first, so the chart sheets follow them in the file whatever their place
    // in the book.
    for (int i = 1; i <= book.numSheets(); ++i) writeSheet(workbook.get(), book, i, formats);
    for (const ChartSheet& chartSheet : book.chartSheets()) writeChartSheet(workbook.get(), book, chartSheet);
    writeNames(workbook.get(), book);
    // Most of the file is written only now, so this close is explicit: its error must stop the
    // rename.
    workbook.close(path);
  }
  // QTemporaryFile creates its file for the owner alone; the finished book should be readable by
  // others too.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) fail(path, error.message());
  // Only after a successful rename is there nothing left to remove; on each earlier failure the
  // automatic removal cleans up.
  file.setAutoRemove(false);
}

}  // namespace sheet
