/*
 * Turns the builder calls into changes of a sheet::Book and writes it out at the end. Cells, names
 * and embedded charts go to the book's current sheet, which each added worksheet becomes. An
 * embedded chart is gathered in chart_ and copied to the sheet by placeChart, whereas line chart
 * sheets go straight into the book and take their series there. Call finish last, since it fits
 * the columns and saves.
 */
#include "workbook/BookBuilder.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <filesystem>

#include "sheet/BookFile.h"
#include "sheet/Reference.h"

namespace workbook {
namespace {

constexpr int kWhite = 2;
constexpr int kRed = 3;
constexpr double kChartColumns = 8;
constexpr double kChartRows = 20;

sheet::ChartAxis axisOf(const ChartAxisSpec& spec) {
  return {spec.title, spec.reversed, spec.crossesAtMinimum, spec.minimum, spec.maximum};
}

}  // namespace

BookBuilder::BookBuilder(std::string path, std::function<void(const std::string&)> open)
    : path_(std::move(path)), open_(std::move(open)) {}

std::string BookBuilder::workbookName() const { return std::filesystem::path(path_).stem().string(); }

// A new book already has one sheet, so the first call takes it over and later ones grow the book.
// The number in the name is the count of worksheets so far, named ones included.
std::string BookBuilder::addWorksheet() {
  if (++sheets_ > book_.numSheets()) book_.setNumSheets(sheets_);
  const std::string name = "Sheet" + std::to_string(sheets_);
  book_.setSheetName(sheets_, name);
  book_.setSheet(sheets_);
  return name;
}

// With Sheet1 and Sheet2 present, placing one before Sheet2 inserts at 2 and moves Sheet2 to 3. An
// unknown `before` throws ahead of any change.
void BookBuilder::addWorksheet(const std::string& name, const std::string& before) {
  const int at = before.empty() ? sheets_ + 1 : sheetNumber(before);
  // The book's first sheet is there from the start.
  if (sheets_ > 0 || at > 1) book_.insertSheet(at);
  ++sheets_;
  book_.setSheetName(at, name);
  book_.setSheet(at);
}

int BookBuilder::sheetNumber(const std::string& name) const {
  for (int number = 1; number <= sheets_; ++number)
    if (book_.sheetName(number) == name) return number;
  throw sheet::BookError("No sheet " + name);
}

void BookBuilder::setCell(int row, int col, const CellValue& value) {
  if (const auto* text = std::get_if<std::string>(&value))
    book_.setTextRC(row, col, *text);
  else if (const auto* whole = std::get_if<long>(&value))
    book_.setNumberRC(row, col, static_cast<double>(*whole));
  else if (const auto* formula = std::get_if<Formula>(&value))
    book_.setFormulaRC(row, col, formula->text);
  else
    book_.setNumberRC(row, col, std::get<double>(value));
}

void BookBuilder::nameBlock(const std::string& name, const CellBlock& block) {
  sheet::Reference reference{
      {}, {block.firstRow, block.firstCol, true, true}, {block.lastRow, block.lastCol, true, true}, true};
  book_.setDefinedName(name, sheet::referenceText(reference));
}

// Starts afresh, dropping a chart that was not placed. Placed charts are copies and stay as they
// are.
void BookBuilder::addChart() { chart_ = {}; }

void BookBuilder::addSeries(const ChartSeriesSpec& series) {
  chart_.series.push_back({series.name, series.xName, series.yName, colourOf(series.colourIndex), {}});
}

void BookBuilder::setLegend(bool shown) { chart_.hasLegend = shown; }
void BookBuilder::setXAxis(const ChartAxisSpec& axis) { chart_.xAxis = axisOf(axis); }
void BookBuilder::setYAxis(const ChartAxisSpec& axis) { chart_.yAxis = axisOf(axis); }

void BookBuilder::placeChart() {
  // Beside the last column written, from the second row.
  const double left = book_.lastCol() + 1;
  // With 5 as the last column, the chart spans 6 to 14 across and 1 to 21 down.
  chart_.position = {left, 1, left + kChartColumns, 1 + kChartRows};
  book_.activeSheet().charts.push_back(chart_);
}

void BookBuilder::addLineChartSheet(const std::string& name) {
  sheet::Chart chart;
  chart.kind = sheet::ChartKind::Lines;
  book_.addChartSheet({name, chart});
}

void BookBuilder::addLineSeries(const LineSeriesSpec& series) {
  // The series joins the chart sheet added last, so addLineChartSheet must have been called
  // before.
  book_.chartSheets().back().chart.series.push_back({{}, series.categories, series.values, 0, series.nameCell});
}

void BookBuilder::finish() {
  // fitColumns works on the current sheet, so each is made current in turn, and the one current
  // before is then restored for the saved file.
  const int shown = book_.sheet();
  for (int number = 1; number <= book_.numSheets(); ++number) {
    book_.setSheet(number);
    book_.fitColumns();
  }
  book_.setSheet(shown);
  sheet::writeEx(book_, path_, sheet::FileType::Xlsx);
  if (open_) open_(path_);
}

// Index 2 of the palette is white, on which a background curve would vanish: red takes its place.
sheet::Colour BookBuilder::colourOf(int index) const {
  // Palette indexes count from 1 but paletteEntry counts from 0, so 5 reads entry 4, and white,
  // taken as 3, reads entry 2.
  return book_.paletteEntry((index == kWhite ? kRed : index) - 1);
}

// Does nothing without a GUI application or on Qt's offscreen and minimal platforms, which show no
// windows.
void openWithDesktop(const std::string& path) {
  const QString platform = QGuiApplication::platformName();
  if (!qGuiApp || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace workbook
