#pragma once
// The window of a sheet: a table view over it, row 0 and column 0 shown as the headers,
// button, check box and drop-down cells drawn and worked by a delegate. What a person does
// reaches the sheet as its person's calls, so the sheet raises the notices.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include "grid/KeyRouter.h"
#include "grid/Sheet.h"
#include "ui/Printing.h"

namespace ui::grid {

// The sheet's data cells as a table model: table row r is sheet row r + 1, likewise columns.
class SheetItemModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit SheetItemModel(Sheet& sheet, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A person's typed text.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  Sheet& sheet() const { return sheet_; }
  void cellsChanged(const CellRange& range);
  void reset();

 private:
  Sheet& sheet_;
};

// Row headers that draw column 0's button cells with their caption and colour.
class SheetHeader : public QHeaderView {
  Q_OBJECT
 public:
  SheetHeader(Sheet& sheet, Qt::Orientation orientation, QWidget* parent);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  Sheet& sheet_;
};

class CellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // The keys of the editors it makes go through `keys`.
  CellDelegate(Sheet& sheet, KeyRouter& keys, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  // A click on a check box or button cell works it once the cell is active.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  Sheet& sheet_;
  KeyRouter& keys_;
};

class SheetView : public QTableView, private SheetObserver {
  Q_OBJECT
 public:
  explicit SheetView(Sheet& sheet, QWidget* parent = nullptr);
  ~SheetView() override;
  // The view's own scrolling to an index, beside the sheet's scrolling to a cell.
  using QTableView::scrollTo;

  Sheet& sheet() const { return sheet_; }
  // The cell's rectangle relative to the control, and whether any of it is in view.
  QRect cellRect(long col, long row) const;
  bool cellShown(long col, long row) const;
  // The sheet's cell at a point of the control, or (-1, -1).
  std::pair<long, long> cellAt(QPoint point) const;

  // Where the print action prints; none: the print preview.
  void setPrintDevice(PrintDevice* device) { printDevice_ = device; }
  void printOn(PrintJob& job);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  // An editor committed or dropped ends the sheet's edit mode.
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;

 private:
  void cellsChanged(const CellRange& range) override;
  void layoutChanged() override;
  void activeCellChanged() override;
  void editModeChanged() override;
  void scrollTo(long col, long row, int position) override;
  void print() override;

  void followEditMode();
  QModelIndex indexOf(long col, long row) const;
  void applyLayout();
  void placeFrozen();

  Sheet& sheet_;
  SheetItemModel model_;
  KeyRouter keys_;
  CellDelegate delegate_;
  CellDelegate frozenDelegate_;
  QTableView* frozen_;
  PrintDevice* printDevice_ = nullptr;
  bool following_ = false;
};

}  // namespace ui::grid
