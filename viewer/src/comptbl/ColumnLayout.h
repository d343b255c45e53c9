#pragma once
// The columns of the composition book as the program database lays them out: a heading,
// visibility and width per column of each sheet (1 Areas, 2 Peaks, 3 Composition).
#include <optional>
#include <string>
#include <vector>

#include "sheet/Book.h"

namespace dao {
class Database;
}

namespace viewer::comptbl {

struct ColumnRow {
  int colnumber = 0;
  std::string heading;
  bool visible = true;
  std::optional<int> width;
  int sheet = 0;
};

class ColumnLayout {
 public:
  static constexpr std::size_t kMaxRows = 90;

  ColumnLayout() = default;
  explicit ColumnLayout(std::vector<ColumnRow> rows) : rows_(std::move(rows)) {}
  // Up to 90 rows of "tblCompTblNames", fields by position after the key; a table that
  // cannot be opened or is empty throws.
  static ColumnLayout read(dao::Database& database);

  const std::vector<ColumnRow>& rows() const { return rows_; }
  // The largest column number of the sheet, 0 without rows.
  int maxCol(int sheet) const;
  // Headings, visibility and widths of every sheet, and each sheet's last column.
  void lay(sheet::Book& book) const;
  // Headings and visibility of the active sheet, numbered `sheet`; `fitWidths` fits the
  // visible columns with a width to their headings.
  void writeHeadings(sheet::Book& book, int sheet, bool fitWidths) const;
  // Fits each visible column of the active sheet, numbered `sheet`, whose row gives no width to
  // its texts in rows 1 to `lastRow`; a stored width is left to win.
  void fitUnsized(sheet::Book& book, int sheet, int lastRow) const;
  // Stores the widths of the shown sheet's columns into its rows of "qryCompTblNames".
  static void saveWidths(dao::Database& database, const sheet::Book& book);

 private:
  std::vector<ColumnRow> rows_;
};

}  // namespace viewer::comptbl
