#pragma once
// One sheet of a book: cells, columns and rows, embedded objects, print settings and
// where the user is on it.
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sheet/CellFormat.h"
#include "sheet/Formula.h"
#include "sheet/Value.h"

namespace sheet {

struct CellKey {
  int row = 1;
  int col = 1;
  auto operator<=>(const CellKey&) const = default;
};

struct Cell {
  Value value;  // a constant
  std::shared_ptr<const Formula> formula;
  std::uint32_t format = 0;  // index in the book's formats
  // A formula's result and recalculation state.
  mutable Value result;
  mutable std::uint64_t generation = 0;
  mutable bool calculating = false;

  bool holdsData() const { return formula || !value.isEmpty(); }
};

struct Range {
  int firstRow = 1, firstCol = 1, lastRow = 1, lastCol = 1;
  bool operator==(const Range&) const = default;
};

constexpr int kDefaultColumnTwips = 1080;
constexpr int kTwipsPerCharacter = 105;
constexpr int kDefaultRowTwips = 255;
constexpr int kRowHeadingTwips = 600;

struct ColumnInfo {
  int widthTwips = kDefaultColumnTwips;
  bool hidden = false;
  std::string heading;  // empty: the column letters
  bool operator==(const ColumnInfo&) const = default;
};

struct RowInfo {
  int heightTwips = kDefaultRowTwips;
  bool hidden = false;
  std::string heading;  // empty: the row number
  bool operator==(const RowInfo&) const = default;
};

// Margins in inches. Header and footer codes: &A the sheet's name, &P the page number,
// &N the number of pages, && an ampersand.
struct PrintSettings {
  std::string header;
  std::string footer;
  bool headings = false;
  bool gridLines = false;
  bool landscape = false;
  int scale = 100;
  bool fitToPage = false;
  int fitWide = 1, fitTall = 1;
  double leftMargin = 0.75, rightMargin = 0.75, topMargin = 1, bottomMargin = 1;
  double headerMargin = 0.5, footerMargin = 0.5;
  bool operator==(const PrintSettings&) const = default;
};

enum class ObjectKind { Picture, CheckBox, DropDown, Button };

// Fractional 0-based sheet coordinates: the whole part counts columns (rows) from the left
// (top) edge of column (row) 1, the fraction is the share of the next one.
struct ObjectPosition {
  double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  bool operator==(const ObjectPosition&) const = default;
};

struct SheetObject {
  int id = 0;
  ObjectKind kind = ObjectKind::Picture;
  std::string name;
  ObjectPosition position;
  std::string text;   // caption of a check box or button
  std::string items;  // entries of a drop-down, ";"-separated
  int value = 0;      // check box 0 or 1, drop-down the 0-based entry
  bool visible = true;
  std::string picture;  // PNG bytes, or a vector picture (ui/VectorPicture.h)
  int patternStyle = 0;
  Colour patternForeground = 0;
  int lineStyle = 1;  // 0 none
  bool operator==(const SheetObject&) const = default;
};

// The entries of a drop-down.
inline std::vector<std::string> itemsOf(const SheetObject& object) {
  std::vector<std::string> out;
  if (object.items.empty()) return out;
  std::size_t start = 0;
  for (std::size_t end; (end = object.items.find(';', start)) != std::string::npos; start = end + 1)
    out.push_back(object.items.substr(start, end - start));
  out.push_back(object.items.substr(start));
  return out;
}

// A series: its values are book-level names or references; the x values of a line chart are its
// categories. A series named by a cell gives its reference as nameReference.
struct ChartSeries {
  std::string name;
  std::string xValues;
  std::string yValues;
  Colour colour = 0;
  std::string nameReference;
  bool operator==(const ChartSeries&) const = default;
};

struct ChartAxis {
  std::string title;
  bool reversed = false;
  bool crossesAtMinimum = false;  // the other axis crosses this one at its minimum
  std::optional<double> minimum, maximum;
  bool operator==(const ChartAxis&) const = default;
};

// XY lines without markers in the series' colours, or lines over categories with automatic
// colours and markers, where an empty cell leaves a gap.
enum class ChartKind { XyLines, Lines };

// An embedded chart, or the chart of a chart sheet.
struct Chart {
  ChartKind kind = ChartKind::XyLines;
  std::vector<ChartSeries> series;
  bool hasLegend = true;
  ChartAxis xAxis, yAxis;
  ObjectPosition position = {0, 0, 8, 15};
  bool operator==(const Chart&) const = default;
};

// A sheet that is one chart.
struct ChartSheet {
  std::string name;
  Chart chart;
  bool operator==(const ChartSheet&) const = default;
};

struct Sheet {
  std::string name;
  std::map<CellKey, Cell> cells;
  std::map<int, ColumnInfo> columns;
  std::map<int, RowInfo> rows;
  std::vector<SheetObject> objects;
  std::vector<Chart> charts;  // written to .xlsx only
  PrintSettings print;
  int maxRow = 16384;
  int maxCol = 256;
  int rowHeadingTwips = kRowHeadingTwips;  // width of the row headings
  bool isProtected = false;
  int activeRow = 1, activeCol = 1;
  Range selection;
  int topRow = 1, leftCol = 1;
  int selectedObject = 0;

  const Cell* find(int row, int col) const {
    auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
  }
  ColumnInfo column(int col) const {
    auto it = columns.find(col);
    return it == columns.end() ? ColumnInfo{} : it->second;
  }
  RowInfo row(int r) const {
    auto it = rows.find(r);
    return it == rows.end() ? RowInfo{} : it->second;
  }
  SheetObject* object(int id) {
    for (auto& o : objects)
      if (o.id == id) return &o;
    return nullptr;
  }
};

}  // namespace sheet
