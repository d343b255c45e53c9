#pragma once
// A grid over the rows of a data control: one column per bound field, its current row the
// data control's current row both ways. Rows are read from the recordset as they come into
// view. A person's cell edits go into the current row at once (change, then after-column-
// update); the row is stored when it is left, as the data control stores rows.
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataControl.h"
#include "grid/KeyRouter.h"

namespace ui::data {

struct BoundColumn {
  std::string Caption;
  std::string DataField;
  int Width = 0;  // twips; 0: the view's default
  bool Visible = true;
  bool Locked = false;
  // A drop-down list of these entries; the cell then takes no typed text.
  std::vector<std::string> List;
};

struct BoundGridNotices {
  std::function<void()> change;
  std::function<void(int col)> afterColUpdate;
  std::function<void(long lastRow, int lastCol)> rowColChange;
  std::function<void(int& keyAscii)> keyPress;
};

class RecordsetModel;

class BoundGrid : public QTableView {
  Q_OBJECT
 public:
  explicit BoundGrid(QWidget* parent = nullptr);
  ~BoundGrid() override;

  DataControl* DataSource() const { return data_; }
  // Without columns set before, one column per field of the recordset.
  void DataSource(DataControl* data);

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  BoundColumn& Columns(int col) { return columns_.at(static_cast<std::size_t>(col)); }
  void setColumns(std::vector<BoundColumn> columns);
  // Shows changed captions, widths and visibility.
  void applyColumns();
  // The caller's rule for single cells; a cell is locked when its column or the rule says so.
  std::function<bool(long row, int col)> cellLocked;
  bool locked(long row, int col) const;

  // 0-based current row and column.
  long Row() const;
  int Col() const { return currentIndex().column(); }
  void Col(int col);

  // The current row's value in a column, as edited so far.
  com::Variant cellValue(int col) const;
  // A program write into the current row; raises no notice.
  void cellValue(int col, const com::Variant& value);
  // The value of any row, as stored.
  com::Variant storedValue(long row, int col) const;

  // A new row at the end, current; stored when left.
  bool addRow();
  bool deleteRow();

  // A person's edit of a cell of the current row; false when refused.
  bool editCell(int col, const com::Variant& value);

  BoundGridNotices notices;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void followData();
  // Raises rowColChange from the row given and the column last current.
  void rowColChanged(long lastRow);
  void rowsChanged();
  // Writes a value into the current row, which enters its edit.
  void writeField(int col, const com::Variant& value);

  std::unique_ptr<RecordsetModel> model_;
  grid::KeyRouter keys_;
  QPointer<DataControl> data_;
  std::vector<BoundColumn> columns_;
  bool following_ = false;
  int lastCol_ = -1;
  // The column a person or program made current, kept while rows are stored and shown.
  int column_ = 0;
};

}  // namespace ui::data
