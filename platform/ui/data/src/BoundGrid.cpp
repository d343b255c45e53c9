/*
 * Shows a data control's recordset as a table and keeps the grid's current row and the data
 * control's current record in step. RecordsetModel supplies the cells; ListDelegate makes the
 * editors and sends what was entered through the model to editCell, which writes it to the
 * recordset's pending edit. The data control stores that edit when the row is left. A click on
 * another row goes from currentChanged to moveTo, and the data control answers with rowShown, on
 * which followData sets the grid's current index.
 */
#include "data/BoundGrid.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <map>

#include "grid/CellPress.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"

namespace ui::data {
namespace {

constexpr long kBlockRows = 64;

QString textOf(const com::Variant& value) {
  return value.isNull() || value.isEmpty() ? QString() : QString::fromStdString(value.toString());
}

// Drop-down lists for the columns that have one; typed text for the others.
class ListDelegate : public QStyledItemDelegate {
 public:
  ListDelegate(BoundGrid& grid, grid::KeyRouter& keys) : QStyledItemDelegate(&grid), grid_(grid), keys_(keys) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const BoundColumn& column = grid_.Columns(index.column());
    QWidget* editor = nullptr;
    if (column.List.empty()) {
      editor = QStyledItemDelegate::createEditor(parent, option, index);
    } else {
      auto* box = new QComboBox(parent);
      for (const std::string& entry : column.List) box->addItem(QString::fromStdString(entry));
      // Choosing an entry commits and closes at once, without waiting for the focus to leave. The
      // signals are not const but createEditor is, hence the cast.
      connect(box, &QComboBox::activated, this, [this, box] {
        auto* self = const_cast<ListDelegate*>(this);
        emit self->commitData(box);
        emit self->closeEditor(box);
      });
      editor = box;
    }
    // An open editor receives the keys in place of the grid, so it needs watching too for keyPress
    // to see them.
    keys_.watch(*editor);
    return editor;
  }

  // A check box cell flips on a click anywhere in it, or Space, once its row is current.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (!(index.flags() & Qt::ItemIsUserCheckable))
      return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!grid::isCellPress(event)) return false;
    // Making the cell current may first have to store the row being left. If that is refused,
    // followData puts the old row back, so Row() differs from the clicked row and the press is
    // used up without flipping anything.
    grid_.setCurrentIndex(index);
    if (grid_.Row() != index.row()) return true;
    bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The box is not editable, so a value missing from its list leaves it on the first entry.
    if (auto* box = qobject_cast<QComboBox*>(editor)) return box->setCurrentText(index.data(Qt::EditRole).toString());
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, box->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  BoundGrid& grid_;
  grid::KeyRouter& keys_;
};

}  // namespace

// The rows of the data control's recordset, read in blocks through a clone as they are asked
// for; the current row is read from the recordset itself, so that it shows its edits.
class RecordsetModel : public QAbstractTableModel {
 public:
  explicit RecordsetModel(BoundGrid& grid) : grid_(grid) {}

  void reset(DataControl* data) {
    beginResetModel();
    data_ = data;
    // Cached values and the clone belong to the previous state of the recordset; the next read
    // makes a new clone.
    cache_.clear();
    reader_.reset();
    const auto& rs = data_ ? data_->Recordset() : nullptr;
    adding_ = rs && rs->EditMode() == dao::dbEditAdd;
    // A record being added is not yet in RecordCount but needs a line of its own: with three
    // stored records the grid has four rows, the new one last at index 3.
    rows_ = rs ? static_cast<int>(rs->RecordCount()) + (adding_ ? 1 : 0) : 0;
    endResetModel();
  }

  bool adding() const { return adding_; }
  long currentRow() const { return current_; }
  void currentRow(long row) {
    current_ = row;
    rowChanged(row);
  }

  void rowChanged(long row) {
    // Also skips -1, which stands for no current row.
    if (row >= 0 && row < rows_)
      emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), columnCount() - 1));
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.ColumnCount(); }

  com::Variant value(long row, int col) const {
    const auto& rs = data_->Recordset();
    if (row == current_ && data_->hasCurrentRow()) return rs->Fields(grid_.Columns(col).DataField)->Value();
    return stored(row, col);
  }

  // Gives the value as read through the clone, even for the current row, so a pending edit does
  // not show here.
  com::Variant stored(long row, int col) const {
    // The added row has nothing stored yet, and its index lies beyond the clone's last record.
    if (adding_ && row == rows_ - 1) return com::Variant::null();
    auto found = cache_.find(row);
    if (found == cache_.end()) found = readBlock(row);
    // A row that readBlock could not reach is still missing from the cache and reads as Null.
    return found == cache_.end() ? com::Variant::null() : found->second.at(static_cast<std::size_t>(col));
  }

  bool isCheckColumn(int col) const {
    const auto& rs = data_ ? data_->Recordset() : nullptr;
    return rs && rs->Fields(grid_.Columns(col).DataField)->Type() == dao::dbBoolean;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    bool check = isCheckColumn(index.column());
    if (role == Qt::CheckStateRole && check) {
      com::Variant v = value(index.row(), index.column());
      return !v.isNull() && !v.isEmpty() && v.toBool() ? Qt::Checked : Qt::Unchecked;
    }
    // A check column has no display text, so just the box is drawn; its value can still be had
    // through the edit role.
    if ((role == Qt::DisplayRole && !check) || role == Qt::EditRole) return textOf(value(index.row(), index.column()));
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
      return QString::fromStdString(grid_.Columns(section).Caption);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A locked cell is neither editable nor checkable, and editorEvent tests the latter flag, so
    // clicks do not flip it.
    if (grid_.locked(index.row(), index.column())) return flags;
    return flags | (isCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    // Writes go to the data control's current record, so a commit for any other row must be
    // refused or it would land in the wrong record.
    if (index.row() != current_) return false;
    if (role == Qt::CheckStateRole) return grid_.editCell(index.column(), com::Variant(value.toInt() == Qt::Checked));
    if (role != Qt::EditRole) return false;
    QString text = value.toString();
    // A cleared cell is written as Null, not as an empty string.
    return grid_.editCell(index.column(), text.isEmpty() ? com::Variant::null() : com::Variant(text.toStdString()));
  }

 private:
  std::map<long, std::vector<com::Variant>>::iterator readBlock(long row) const {
    if (!reader_) reader_ = data_->Recordset()->Clone();
    // Blocks start at multiples of kBlockRows: asking for row 70 gives 70 - 6 = 64 and reads rows
    // 64 to 127, or up to the last record if that comes first.
    long first = row - row % kBlockRows;
    reader_->AbsolutePosition(first);
    for (long r = first; r < first + kBlockRows && !reader_->Eof(); ++r, reader_->MoveNext()) {
      std::vector<com::Variant>& values = cache_[r];
      values.clear();
      for (int col = 0; col < grid_.ColumnCount(); ++col)
        values.push_back(reader_->Fields(grid_.Columns(col).DataField)->Value());
    }
    return cache_.find(row);
  }

  BoundGrid& grid_;
  DataControl* data_ = nullptr;
  int rows_ = 0;
  bool adding_ = false;
  long current_ = -1;
  // Mutable because the const read methods fill them on demand.
  mutable std::map<long, std::vector<com::Variant>> cache_;
  mutable std::shared_ptr<dao::Recordset> reader_;
};

BoundGrid::BoundGrid(QWidget* parent)
    : QTableView(parent),
      model_(std::make_unique<RecordsetModel>(*this)),
      keys_([](int code, int) { return code; },
            [this](int typed) {
              // keyPress takes the character by reference, so what it leaves there is what gets
              // typed; 0 swallows the key.
              if (notices.keyPress) runGuarded([&] { notices.keyPress(typed); });
              return typed;
            },
            [](int code, int) { return code; }, this) {
  setModel(model_.get());
  setItemDelegate(new ListDelegate(*this, keys_));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  keys_.watch(*this);
}

// The model is a member and is destroyed before the QTableView base, so the view has to let go of
// it first.
BoundGrid::~BoundGrid() { setModel(nullptr); }

void BoundGrid::DataSource(DataControl* data) {
  // Without this the old data control would go on moving the grid.
  if (data_) disconnect(data_, nullptr, this, nullptr);
  data_ = data;
  if (data_) {
    connect(data_, &DataControl::rowsChanged, this, &BoundGrid::rowsChanged);
    connect(data_, &DataControl::rowShown, this, &BoundGrid::followData);
  }
  rowsChanged();
}

void BoundGrid::setColumns(std::vector<BoundColumn> columns) {
  columns_ = std::move(columns);
  rowsChanged();
}

// Changes made to a column's Visible, Width or Caption through Columns take effect when this is
// called.
void BoundGrid::applyColumns() {
  for (int col = 0; col < ColumnCount(); ++col) {
    const BoundColumn& column = Columns(col);
    setColumnHidden(col, !column.Visible);
    // Widths are in twips; zero or less keeps the width the header already has.
    if (column.Width > 0) setColumnWidth(col, twipsToPixels(column.Width));
  }
  emit model_->headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
}

bool BoundGrid::locked(long row, int col) const {
  // Locks on the whole recordset come first, so cellLocked is not asked when nothing could be
  // written anyway.
  if (!data_ || !data_->Recordset() || data_->ReadOnly() || !data_->Recordset()->Updatable()) return true;
  return columns_.at(static_cast<std::size_t>(col)).Locked || (cellLocked && cellLocked(row, col));
}

long BoundGrid::Row() const { return model_->currentRow(); }

void BoundGrid::Col(int col) { setCurrentIndex(model_->index(static_cast<int>(Row()), col)); }

com::Variant BoundGrid::cellValue(int col) const {
  return Row() < 0 ? com::Variant::null() : model_->value(Row(), col);
}

// For use from code: unlike editCell it neither asks locked nor raises the change notices, and it
// throws when there is no current record.
void BoundGrid::cellValue(int col, const com::Variant& value) { writeField(col, value); }

com::Variant BoundGrid::storedValue(long row, int col) const { return model_->stored(row, col); }

bool BoundGrid::addRow() { return data_ && data_->AddNew(); }

bool BoundGrid::deleteRow() { return data_ && data_->Delete(); }

bool BoundGrid::editCell(int col, const com::Variant& value) {
  if (!data_ || !data_->hasCurrentRow() || locked(Row(), col)) return false;
  bool written = false;
  // written is set after writeField has returned, so a failure caught by runGuarded leaves it
  // false and no notice is raised.
  runGuarded([&] {
    writeField(col, value);
    written = true;
  });
  if (!written) return false;
  // Both notices come after the write, so their handlers already find the new value in the field.
  if (notices.change) runGuarded(notices.change);
  if (notices.afterColUpdate) runGuarded([&] { notices.afterColUpdate(col); });
  return true;
}

void BoundGrid::writeField(int col, const com::Variant& value) {
  if (!data_ || !data_->hasCurrentRow()) throw std::runtime_error("No current record.");
  dao::Recordset& row = *data_->Recordset();
  // The first write opens an edit on the record; later ones, and writes to an added row, go into
  // the edit already under way.
  if (row.EditMode() == dao::dbEditNone) row.Edit();
  row.Fields(Columns(col).DataField)->Value(value);
  model_->rowChanged(Row());
}

void BoundGrid::rowsChanged() {
  const auto& rs = data_ ? data_->Recordset() : nullptr;
  // Makes one column for each field when none were set. From then on columns_ is filled, so a
  // later recordset uses the same columns until setColumns replaces them.
  if (columns_.empty() && rs)
    for (long i = 0; i < rs->Fields().Count(); ++i) {
      BoundColumn column;
      column.Caption = column.DataField = rs->Fields(i)->Name();
      columns_.push_back(std::move(column));
    }
  // The reset must come first: widths and hidden flags apply to header sections, which exist once
  // the model reports its columns. It also clears the current index, which followData restores.
  model_->reset(data_);
  applyColumns();
  followData();
}

void BoundGrid::followData() {
  const auto& rs = data_ ? data_->Recordset() : nullptr;
  bool adding = rs && rs->EditMode() == dao::dbEditAdd;
  // Starting or cancelling an added record may arrive as rowShown alone, so the model is reset
  // here to gain or lose the extra row.
  if (adding != model_->adding()) model_->reset(data_);
  // -1 without a current record, the last line while adding, otherwise the recordset's zero-based
  // position.
  long row = !data_ || !data_->hasCurrentRow() ? -1 : adding ? model_->rowCount() - 1 : rs->AbsolutePosition();
  long lastRow = model_->currentRow();
  // Tells currentChanged that the index is being set from here; otherwise it would take this for a
  // user's move.
  following_ = true;
  model_->currentRow(row);
  setCurrentIndex(model_->index(static_cast<int>(row), column_));
  following_ = false;
  if (row != lastRow) rowColChanged(lastRow);
}

void BoundGrid::rowColChanged(long lastRow) {
  // Reports the column being left and remembers the new one for next time: going from column 0 to
  // 3 passes 0 and keeps 3.
  int lastCol = std::exchange(lastCol_, Col());
  if (notices.rowColChange) runGuarded([&] { notices.rowColChange(lastRow, lastCol); });
}

void BoundGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || !current.isValid() || !data_) return;
  // Must be set before moveTo, because followData runs during that call and uses it to choose the
  // column.
  column_ = current.column();
  if (current.row() != Row()) {
    // A refused move leaves the record where it was, so the grid's index is put back on it. After
    // a successful one, rowShown has already done this.
    if (!data_->moveTo(current.row())) followData();
    return;
  }
  if (current.column() != lastCol_) rowColChanged(Row());
}

}  // namespace ui::data
