/*
 * Converts between cell coordinates and twips. A coordinate is 0-based: its whole part counts the
 * columns or rows before the point, and its fraction is the share of the next one. One Axis
 * template does the arithmetic for columns and rows alike; the free functions build an Axis per
 * call, so no sums are cached that a size change could make stale.
 */
#include "sheet/Geometry.h"

#include <cmath>

namespace sheet {
namespace {

// One axis: sizes by 1-based index, most of them the default.
template <typename Info>
class Axis {
 public:
  // Keeps a reference to the map, so an Axis must not outlive the sheet it was made from.
  Axis(const std::map<int, Info>& infos, int defaultSize, int (*size)(const Info&))
      : infos_(infos), default_(defaultSize), size_(size) {}

  int sizeOf(int index) const {
    auto it = infos_.find(index);
    return it == infos_.end() ? default_ : size_(it->second);
  }

  // Twips before the 0-based coordinate's whole part, plus its share of the next.
  double toTwips(double coordinate) const {
    // With a default of 100 and index 2 sized 300, coordinate 2.5 gives 2 * 100 + (300 - 100) +
    // 0.5 * 100 = 450.
    double whole = std::floor(std::max(coordinate, 0.0));
    auto count = static_cast<long>(whole);
    double twips = static_cast<double>(count) * default_;
    for (const auto& [index, info] : infos_) {
      // The map is sorted by index, so later entries lie past the point too.
      if (index > count) break;
      twips += size_(info) - default_;
    }
    return twips + (coordinate - whole) * sizeOf(static_cast<int>(count) + 1);
  }

  // Undoes toTwips by walking runs of default-sized entries and the listed ones between them;
  // `before` is the twips already passed. In the example above, 450 passes 100 and 300 and ends as
  // 2 + 50 / 100 = 2.5.
  double toCoordinate(double twips) const {
    twips = std::max(twips, 0.0);
    double before = 0;
    int index = 1;
    for (auto it = infos_.begin();; ++it) {
      int runEnd = it == infos_.end() ? kLastRow + 1 : it->first;
      if (runEnd > index) {
        double run = static_cast<double>(runEnd - index) * default_;
        if (twips < before + run) return index - 1 + (twips - before) / default_;
        before += run;
        index = runEnd;
      }
      if (it == infos_.end()) return index - 1;
      int size = size_(it->second);
      // A hidden entry has size 0 and is stepped over, so the point falls to a later one.
      if (size > 0 && twips < before + size) return index - 1 + (twips - before) / size;
      before += size;
      ++index;
    }
  }

 private:
  const std::map<int, Info>& infos_;
  int default_;
  int (*size_)(const Info&);
};

Axis<ColumnInfo> columns(const Sheet& sheet) {
  return {sheet.columns, kDefaultColumnTwips, [](const ColumnInfo& c) { return c.hidden ? 0 : c.widthTwips; }};
}

Axis<RowInfo> rows(const Sheet& sheet) {
  return {sheet.rows, kDefaultRowTwips, [](const RowInfo& r) { return r.hidden ? 0 : r.heightTwips; }};
}

}  // namespace

int columnTwips(const Sheet& sheet, int col) { return columns(sheet).sizeOf(col); }
int rowTwips(const Sheet& sheet, int row) { return rows(sheet).sizeOf(row); }
double xToTwips(const Sheet& sheet, double x) { return columns(sheet).toTwips(x); }
double yToTwips(const Sheet& sheet, double y) { return rows(sheet).toTwips(y); }
double twipsToX(const Sheet& sheet, double twips) { return columns(sheet).toCoordinate(twips); }
double twipsToY(const Sheet& sheet, double twips) { return rows(sheet).toCoordinate(twips); }

TwipsRect positionTwips(const Sheet& sheet, const ObjectPosition& p) {
  return {xToTwips(sheet, p.x1), yToTwips(sheet, p.y1), xToTwips(sheet, p.x2), yToTwips(sheet, p.y2)};
}

ObjectPosition positionOfTwips(const Sheet& sheet, const TwipsRect& r) {
  return {twipsToX(sheet, r.left), twipsToY(sheet, r.top), twipsToX(sheet, r.right), twipsToY(sheet, r.bottom)};
}

// The range is 1-based and inclusive: columns 2 to 3 become x 1 to 3.
TwipsRect rangeTwips(const Sheet& sheet, const Range& range) {
  return positionTwips(sheet, {static_cast<double>(range.firstCol - 1), static_cast<double>(range.firstRow - 1),
                               static_cast<double>(range.lastCol), static_cast<double>(range.lastRow)});
}

}  // namespace sheet
