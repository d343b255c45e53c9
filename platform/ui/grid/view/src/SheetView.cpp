/*
 * Shows a sheet in a table view and hands what the person does back to the sheet. Clicks, keys and
 * typed text become calls on the sheet, and the sheet answers through the observer methods, which
 * refresh the model, move the current index or open and close editors. Sheet numbers count from 1
 * with 0 for headers, model indexes from 0, so each crossing shifts by 1. A second table over the
 * left edge repeats the frozen columns and shares model and selection. While following_ is set,
 * index moves come from the sheet and are not sent back.
 */
#include "grid/SheetView.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <qdrawutil.h>

#include "grid/CellPress.h"
#include "ui/ColourNumbers.h"

namespace ui::grid {
namespace {

constexpr int kCellMargin = 3;

bool isButtonLike(CellType type) { return type == CellTypeButton || type == CellTypeCheckBox; }

bool isTyped(CellType type) { return !isButtonLike(type); }

Qt::PenStyle penStyle(int borderStyle) {
  switch (borderStyle) {
    case BorderStyleDash: return Qt::DashLine;
    case BorderStyleDot: return Qt::DotLine;
    case BorderStyleDashDot: return Qt::DashDotLine;
    case BorderStyleDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

void paintButton(QPainter& painter, const QRect& rect, const CellStyle& style, const QString& caption) {
  QPalette shades;
  shades.setColor(QPalette::Button, colourOf(style.buttonColour));
  qDrawShadePanel(&painter, rect, shades, false, 1, &shades.brush(QPalette::Button));
  QRect inside = rect.adjusted(kCellMargin, 1, -kCellMargin, -1);
  // The picture is scaled to fit without distortion: a 66 by 22 cell leaves 60 by 20 inside, so a
  // 40 by 40 picture is drawn 20 by 20 in the middle. A name that loads nothing leaves just the
  // caption, which is drawn last, over any picture.
  if (!style.buttonPicture.empty()) {
    QPixmap picture(QString::fromStdString(style.buttonPicture));
    if (!picture.isNull()) {
      QSize size = picture.size().scaled(inside.size(), Qt::KeepAspectRatio);
      QRect place(QPoint(), size);
      place.moveCenter(inside.center());
      painter.drawPixmap(place, picture);
    }
  }
  painter.setPen(colourOf(style.fore));
  painter.drawText(inside, Qt::AlignCenter, caption);
}

void paintBorder(QPainter& painter, const QRect& rect, const Border& border) {
  if (border.sides == 0 || border.style == BorderStyleNone || border.style == BorderStyleBlank) return;
  painter.save();
  painter.setPen(QPen(colourOf(border.colour), 1, penStyle(border.style)));
  QRect edge = rect.adjusted(0, 0, -1, -1);
  if (border.sides & BorderLeft) painter.drawLine(edge.topLeft(), edge.bottomLeft());
  if (border.sides & BorderRight) painter.drawLine(edge.topRight(), edge.bottomRight());
  if (border.sides & BorderTop) painter.drawLine(edge.topLeft(), edge.topRight());
  if (border.sides & BorderBottom) painter.drawLine(edge.bottomLeft(), edge.bottomRight());
  painter.restore();
}

void paintCell(QPainter& painter, const QRect& rect, const CellStyle& style, const QString& text, QWidget* widget) {
  painter.fillRect(rect, colourOf(style.back));
  switch (style.type) {
    case CellTypeButton:
      paintButton(painter, rect, style, style.buttonText.empty() ? text : QString::fromStdString(style.buttonText));
      break;
    case CellTypeCheckBox: {
      QStyleOptionButton box;
      box.state = QStyle::State_Enabled | (text == "1" ? QStyle::State_On : QStyle::State_Off);
      box.rect = QRect(QPoint(), QApplication::style()->sizeFromContents(QStyle::CT_CheckBox, &box, {}, widget));
      // The style's size need not be square; cutting the width to the height keeps the indicator
      // centred in the cell.
      box.rect.setWidth(std::min(box.rect.width(), box.rect.height()));
      box.rect.moveCenter(rect.center());
      QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, widget);
      break;
    }
    default: {
      painter.setPen(colourOf(style.fore));
      int align = style.type == CellTypeNumber || style.type == CellTypeInteger ? Qt::AlignRight : Qt::AlignLeft;
      painter.drawText(rect.adjusted(kCellMargin, 0, -kCellMargin, 0), align | Qt::AlignVCenter, text);
    }
  }
  paintBorder(painter, rect, style.border);
}

}  // namespace

SheetItemModel::SheetItemModel(Sheet& sheet, QObject* parent) : QAbstractTableModel(parent), sheet_(sheet) {}

int SheetItemModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(sheet_.MaxRows());
}

int SheetItemModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(sheet_.MaxCols());
}

QVariant SheetItemModel::data(const QModelIndex& index, int role) const {
  long col = index.column() + 1;
  long row = index.row() + 1;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdString(sheet_.textAt(col, row));
    case Qt::BackgroundRole: return colourOf(sheet_.styleAt(col, row).back);
    case Qt::ForegroundRole: return colourOf(sheet_.styleAt(col, row).fore);
    default: return {};
  }
}

QVariant SheetItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  bool columns = orientation == Qt::Horizontal;
  const std::string& text = columns ? sheet_.textAt(section + 1, 0) : sheet_.textAt(0, section + 1);
  return text.empty() ? QVariant(section + 1) : QVariant(QString::fromStdString(text));
}

Qt::ItemFlags SheetItemModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  long col = index.column() + 1;
  long row = index.row() + 1;
  // Without the editable flag the view opens no editor, so a cell the sheet does not let edit
  // ignores typing. Button and check box cells never get the flag and are worked by
  // CellDelegate::editorEvent instead.
  if (sheet_.editable(col, row) && isTyped(sheet_.styleAt(col, row).type)) flags |= Qt::ItemIsEditable;
  return flags;
}

bool SheetItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole) return false;
  return sheet_.typeText(index.column() + 1, index.row() + 1, value.toString().toStdString());
}

// Splits a sheet range into header and data notices. Columns 0 to 3 of rows 2 to 4 give vertical
// header sections 1 to 3 and data from index (1, 0) to (3, 2). A range wholly in row 0 or column 0
// has no data cells and ends before the last notice.
void SheetItemModel::cellsChanged(const CellRange& range) {
  long firstCol = std::max(range.col1, 1L);
  long firstRow = std::max(range.row1, 1L);
  if (range.col1 == 0)
    emit headerDataChanged(Qt::Vertical, static_cast<int>(firstRow - 1), static_cast<int>(range.row2 - 1));
  if (range.row1 == 0)
    emit headerDataChanged(Qt::Horizontal, static_cast<int>(firstCol - 1), static_cast<int>(range.col2 - 1));
  if (firstCol > range.col2 || firstRow > range.row2) return;
  emit dataChanged(index(static_cast<int>(firstRow - 1), static_cast<int>(firstCol - 1)),
                   index(static_cast<int>(range.row2 - 1), static_cast<int>(range.col2 - 1)));
}

void SheetItemModel::reset() {
  beginResetModel();
  endResetModel();
}

SheetHeader::SheetHeader(Sheet& sheet, Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent), sheet_(sheet) {
  // A header made by hand is not clickable by default, and sectionClicked would not be emitted
  // without this.
  setSectionsClickable(true);
}

void SheetHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  long col = orientation() == Qt::Vertical ? 0 : logicalIndex + 1;
  long row = orientation() == Qt::Vertical ? logicalIndex + 1 : 0;
  const CellStyle& style = sheet_.styleAt(col, row);
  if (style.type != CellTypeButton) return QHeaderView::paintSection(painter, rect, logicalIndex);
  QString caption = QString::fromStdString(style.buttonText.empty() ? sheet_.textAt(col, row) : style.buttonText);
  paintButton(*painter, rect, style, caption);
}

CellDelegate::CellDelegate(Sheet& sheet, KeyRouter& keys, QObject* parent)
    : QStyledItemDelegate(parent), sheet_(sheet), keys_(keys) {}

// Paints from the sheet's style and not from the option's selection state, so no selection fill
// appears; a dotted frame on top marks the cell with focus.
void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  long col = index.column() + 1;
  long row = index.row() + 1;
  const CellStyle& style = sheet_.styleAt(col, row);
  paintCell(*painter, option.rect, style, QString::fromStdString(sheet_.textAt(col, row)),
            const_cast<QWidget*>(option.widget));
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const CellStyle& style = sheet_.styleAt(index.column() + 1, index.row() + 1);
  if (style.type == CellTypeComboBox) {
    auto* box = new QComboBox(parent);
    for (const std::string& entry : style.comboList) box->addItem(QString::fromStdString(entry));
    long col = index.column() + 1;
    long row = index.row() + 1;
    // The activated signal comes from a person's choice and not from setCurrentText in
    // setEditorData, so filling the box writes nothing to the sheet. Column and row are captured
    // by value because the index is meant for this call alone.
    connect(box, &QComboBox::activated, this, [this, col, row, box](int picked) {
      sheet_.pickEntry(col, row, picked);
      emit const_cast<CellDelegate*>(this)->closeEditor(box);
    });
    keys_.watch(*box);
    return box;
  }
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor); line && style.maxEditLen > 0) line->setMaxLength(style.maxEditLen);
  keys_.watch(*editor);
  return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    box->setCurrentText(index.data(Qt::EditRole).toString());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (qobject_cast<QComboBox*>(editor)) return;  // a pick reaches the sheet when made
  QStyledItemDelegate::setModelData(editor, model, index);
}

bool CellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  long col = index.column() + 1;
  long row = index.row() + 1;
  if (!isButtonLike(sheet_.styleAt(col, row).type))
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  if (!isCellPress(event)) return false;
  // The press of a click has already tried to move the current index before its release arrives
  // here. If the sheet refused the move, another cell is still active and this one is not worked,
  // though the event counts as handled.
  if (col == sheet_.ActiveCol() && row == sheet_.ActiveRow()) sheet_.clickButton(col, row);
  return true;
}

// Both delegates keep a reference to keys_, so it must stay declared before them. The frozen table
// has a delegate of its own because each view listens to its delegate's closeEditor signal, and a
// shared one would tell both tables about an editor that one of them opened.
SheetView::SheetView(Sheet& sheet, QWidget* parent)
    : QTableView(parent),
      sheet_(sheet),
      model_(sheet),
      keys_([this](int code, int shift) { return sheet_.keyDown(code, shift); },
            [this](int typed) { return sheet_.keyPress(typed); },
            [this](int code, int shift) { return sheet_.keyUp(code, shift); }, this),
      delegate_(sheet, keys_, this),
      frozenDelegate_(sheet, keys_, this),
      frozen_(new QTableView(this)) {
  keys_.watch(*this);
  setHorizontalHeader(new SheetHeader(sheet_, Qt::Horizontal, this));
  setVerticalHeader(new SheetHeader(sheet_, Qt::Vertical, this));
  setModel(&model_);
  setItemDelegate(&delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                  QAbstractItemView::EditKeyPressed);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  frozen_->setModel(&model_);
  frozen_->setItemDelegate(&frozenDelegate_);
  // With one selection model both tables have the same current cell, and a click on a frozen cell
  // reaches currentChanged of this view. setModel gives a table a new selection model, so this has
  // to follow both setModel calls.
  frozen_->setSelectionModel(selectionModel());
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->verticalHeader()->hide();
  frozen_->setHorizontalHeader(new SheetHeader(sheet_, Qt::Horizontal, frozen_));
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  frozen_->setEditTriggers(editTriggers());
  frozen_->hide();
  connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);

  for (QTableView* view : {static_cast<QTableView*>(this), frozen_}) {
    connect(view, &QTableView::clicked, this,
            [this](const QModelIndex& index) { sheet_.clickCell(index.column() + 1, index.row() + 1); });
    connect(view, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { sheet_.doubleClickCell(index.column() + 1, index.row() + 1); });
  }
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    // The button call comes before the click call, and handlers see the notices in that order.
    sheet_.clickButton(0, section + 1);
    sheet_.clickCell(0, section + 1);
  });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { sheet_.clickCell(section + 1, 0); });

  // From here on the sheet calls back into the view, so tables and headers have to be set up
  // before this. layoutChanged then takes over the sheet as it already stands.
  sheet_.setObserver(this);
  layoutChanged();
}

// Detaches the view from the sheet, which must therefore outlive it.
SheetView::~SheetView() { sheet_.setObserver(nullptr); }

QModelIndex SheetView::indexOf(long col, long row) const {
  return model_.index(static_cast<int>(row - 1), static_cast<int>(col - 1));
}

void SheetView::cellsChanged(const CellRange& range) { model_.cellsChanged(range); }

// The reset clears the current index, so it is set again from the sheet's active cell; NoUpdate
// moves it without touching the selection. following_ keeps currentChanged from reporting this as
// a person's move.
void SheetView::layoutChanged() {
  following_ = true;
  model_.reset();
  applyLayout();
  selectionModel()->setCurrentIndex(indexOf(sheet_.ActiveCol(), sheet_.ActiveRow()), QItemSelectionModel::NoUpdate);
  following_ = false;
}

void SheetView::applyLayout() {
  double charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  // Widths come in characters and heights in points. If a zero is 7 pixels wide, 10 characters
  // give 70 + 6 = 76 pixels; at 96 dots per inch 15 points give 20, with the 0.5 rounding to the
  // nearest pixel.
  auto pixelsWide = [&](double chars) { return static_cast<int>(chars * charWidth) + 2 * kCellMargin; };
  auto pixelsHigh = [&](double points) { return static_cast<int>(points * logicalDpiY() / 72.0 + 0.5); };
  verticalHeader()->setDefaultSectionSize(pixelsHigh(Sheet::kDefaultRowHeight));
  frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  verticalHeader()->setFixedWidth(pixelsWide(sheet_.ColWidth(0)));
  for (long col = 1; col <= sheet_.MaxCols(); ++col) {
    int section = static_cast<int>(col - 1);
    setColumnHidden(section, sheet_.colHidden(col));
    setColumnWidth(section, pixelsWide(sheet_.ColWidth(col)));
    // The frozen table has all the model's columns and hides those past ColsFrozen, so a section
    // number means the same column in both tables.
    frozen_->setColumnHidden(section, col > sheet_.ColsFrozen() || sheet_.colHidden(col));
    frozen_->setColumnWidth(section, columnWidth(section));
  }
  for (long row = 1; row <= sheet_.MaxRows(); ++row) {
    int section = static_cast<int>(row - 1);
    if (sheet_.rowHidden(row) != isRowHidden(section)) {
      setRowHidden(section, sheet_.rowHidden(row));
      frozen_->setRowHidden(section, sheet_.rowHidden(row));
    }
    if (sheet_.RowHeight(row) != Sheet::kDefaultRowHeight) {
      setRowHeight(section, pixelsHigh(sheet_.RowHeight(row)));
      frozen_->setRowHeight(section, rowHeight(section));
    }
  }
  placeFrozen();
}

// Sums the widths of the frozen columns in view and lays the second table over them, header
// included. Widths of 76 and 40 make it 117 wide; a sum of 0 hides it. It reads the column widths,
// so applyLayout calls it after setting them.
void SheetView::placeFrozen() {
  int width = 0;
  for (long col = 1; col <= sheet_.ColsFrozen(); ++col)
    if (!sheet_.colHidden(col)) width += columnWidth(static_cast<int>(col - 1));
  frozen_->setVisible(width > 0);
  frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), width + 1,
                       viewport()->height() + horizontalHeader()->height());
  // Above the sheet's own header, which shows whatever column has scrolled under it.
  frozen_->raise();
  frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void SheetView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  placeFrozen();
}

void SheetView::updateGeometries() {
  QTableView::updateGeometries();
  if (frozen_) placeFrozen();
}

void SheetView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  frozen_->viewport()->update();
}

void SheetView::activeCellChanged() {
  following_ = true;
  setCurrentIndex(indexOf(sheet_.ActiveCol(), sheet_.ActiveRow()));
  following_ = false;
}

// Queued, so that a change handler may turn edit mode on while the editor is being closed.
void SheetView::editModeChanged() { QMetaObject::invokeMethod(this, &SheetView::followEditMode, Qt::QueuedConnection); }

// Brings the editor in line with the edit mode as it is when the queued call runs, so of several
// switches made before that the last one counts. Mode on without an editor opens one, mode off
// with an editor commits and closes it; otherwise the two already agree.
void SheetView::followEditMode() {
  QModelIndex active = indexOf(sheet_.ActiveCol(), sheet_.ActiveRow());
  QWidget* editor = indexWidget(active);
  if (sheet_.EditMode() && !editor) return edit(active);
  if (sheet_.EditMode() || !editor) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The mode ends before the text is written: writing can raise the change notice, whose handler may
// turn edit mode on again, and ending it afterwards would undo that.
void SheetView::commitData(QWidget* editor) {
  sheet_.editEnded();
  QTableView::commitData(editor);
}

void SheetView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  // Escape closes with this hint and without a commit, so the mode is ended here. After a commit
  // it has ended already, and ending it again would undo a change handler that turned it back on.
  if (hint == QAbstractItemDelegate::RevertModelCache) sheet_.editEnded();
}

// Header cells have no model index, so 0 is raised to 1: column 0, row 20 scrolls to column 1, row
// 20. A position other than PositionBottom puts the row at the top.
void SheetView::scrollTo(long col, long row, int position) {
  QTableView::scrollTo(indexOf(std::max(col, 1L), std::max(row, 1L)),
                       position == PositionBottom ? PositionAtBottom : PositionAtTop);
}

// Qt has already moved the index when this runs. If moveActiveCell refuses the move,
// activeCellChanged sets the index back to the active cell, and following_ stops that second move
// from being put to the sheet too.
void SheetView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || !current.isValid()) return;
  if (sheet_.moveActiveCell(current.column() + 1, current.row() + 1)) return;
  activeCellChanged();
}

// A right click is not passed on to Qt, so it does not move the current index. The cell is looked
// up by the viewport's point, but the sheet gets the point relative to the whole control.
void SheetView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
      QPoint at = viewport()->mapTo(this, event->position().toPoint());
      sheet_.rightClickCell(index.column() + 1, index.row() + 1, at.x(), at.y());
    }
    return event->accept();
  }
  QTableView::mousePressEvent(event);
}

// Headers lie outside the viewport and are measured from the frame; data cells add the viewport's
// place to their own place in it. With the viewport at x 41 and an unscrolled column 1 of 76
// pixels, column 2 starts at 117.
QRect SheetView::cellRect(long col, long row) const {
  int left = col == 0 ? frameWidth() : viewport()->x() + columnViewportPosition(static_cast<int>(col - 1));
  int top = row == 0 ? frameWidth() : viewport()->y() + rowViewportPosition(static_cast<int>(row - 1));
  int width = col == 0 ? verticalHeader()->width() : columnWidth(static_cast<int>(col - 1));
  int height = row == 0 ? horizontalHeader()->height() : rowHeight(static_cast<int>(row - 1));
  return QRect(left, top, width, height);
}

bool SheetView::cellShown(long col, long row) const {
  if (!sheet_.contains(col, row) || (col > 0 && sheet_.colHidden(col)) || (row > 0 && sheet_.rowHidden(row)))
    return false;
  // A data cell scrolled beneath the headers is still inside the control, so it is tested against
  // the viewport; header cells are outside the viewport and need the whole control.
  QRect shown = col == 0 || row == 0 ? rect() : viewport()->geometry();
  return cellRect(col, row).intersects(shown);
}

std::pair<long, long> SheetView::cellAt(QPoint point) const {
  QModelIndex index = indexAt(viewport()->mapFrom(this, point));
  if (!index.isValid()) return {-1, -1};
  return {index.column() + 1, index.row() + 1};
}

void SheetView::print() {
  QString title = QString::fromStdString(sheet_.PrintJobName());
  if (!printDevice_) {
    PrintPreview preview(title, [this](PrintJob& job) { printOn(job); });
    return showModal(preview);
  }
  PrintJob job(*printDevice_);
  job.begin(title);
  printOn(job);
  job.end();
}

// Draws the title, if there is one, and then the rows and columns that are not hidden, headers
// included. A text height of 200 units gives lines of 240, so the title moves the first row down
// by 480.
void SheetView::printOn(PrintJob& job) {
  const QFont& printFont = font();
  QRectF area = job.printableArea();
  double lineHeight = job.textExtent(QStringLiteral("Xg"), printFont).height() * 1.2;
  double charWidth = job.textExtent(QStringLiteral("0"), printFont).width();
  double y = area.top();
  QString title = QString::fromStdString(sheet_.PrintJobName());
  if (!title.isEmpty()) {
    job.drawText({area.left(), y}, title, printFont);
    y += 2 * lineHeight;
  }
  for (long row = 0; row <= sheet_.MaxRows(); ++row) {
    if (row > 0 && sheet_.rowHidden(row)) continue;
    // Tested before the row is drawn, so that its line does not cross the bottom of the printable
    // area.
    if (y + lineHeight > area.bottom()) {
      job.newPage();
      y = area.top();
    }
    double x = area.left();
    for (long col = 0; col <= sheet_.MaxCols(); ++col) {
      if (col > 0 && sheet_.colHidden(col)) continue;
      const CellStyle& style = sheet_.styleAt(col, row);
      QString text = QString::fromStdString(
          style.type == CellTypeButton && !style.buttonText.empty() ? style.buttonText : sheet_.textAt(col, row));
      if (!text.isEmpty() && style.type != CellTypeCheckBox) job.drawText({x, y}, text, printFont);
      // Moves on for empty cells too, which keeps the columns aligned. With characters 100 units
      // wide, a column of 10 takes 1000 + 90 = 1090 units.
      x += sheet_.ColWidth(col) * charWidth + 2 * kCellMargin * 15;
    }
    y += lineHeight;
  }
}

}  // namespace ui::grid
