/*
 * Shows the active sheet in a scroll area and turns keys and mouse into calls on the book. The
 * book holds the state: the handlers change its active cell, selection, values or scroll position,
 * and refresh() brings scroll bars, control widgets and picture in line with it. Painting and hit
 * testing go through a SheetPainter made for the moment, so both use the same layout. Typing takes
 * place in one line edit laid over the active cell, opened by beginEdit() and closed by
 * finishEdit().
 */
#include "SheetGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "ui/KeyPreview.h"
#include "ui/Twips.h"

namespace sheet {
namespace {

// Pixels per twip; dividing a pixel length by it gives twips.
constexpr double kScale = 1.0 / ui::kTwipsPerPixel;

}  // namespace

SheetGrid::SheetGrid(Book& book, QWidget* parent)
    : QAbstractScrollArea(parent), book_(book), editor_(new QLineEdit(viewport())) {
  editor_->hide();
  editor_->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(false);
  // Starting from the present active cell keeps the first refresh() from scrolling the view.
  followed_ = {book_.sheet(), {book_.row(), book_.col()}};
}

// Made anew for each call, so it has the sheet and view settings of this moment. Row and column
// headings come together if either setting is on.
SheetPainter SheetGrid::painter() const {
  const ViewSettings& v = book_.view();
  return {book_, book_.sheet(), {v.showRowHeading || v.showColHeading, v.showGridLines, false, true}};
}

// Adds rows and columns until the viewport is filled, ending one past the last that was needed
// unless the sheet ends first. With 900 twips of height and rows of 300 from row 1, rows 1 to 3
// fill it and lastRow is 4.
Range SheetGrid::shownRange() const {
  const Sheet& s = book_.activeSheet();
  Range r{s.topRow, s.leftCol, s.topRow, s.leftCol};
  double height = 0, width = 0;
  double wantHeight = viewport()->height() / kScale, wantWidth = viewport()->width() / kScale;
  for (r.lastRow = s.topRow; r.lastRow < s.maxRow && height < wantHeight; ++r.lastRow) height += rowTwips(s, r.lastRow);
  for (r.lastCol = s.leftCol; r.lastCol < s.maxCol && width < wantWidth; ++r.lastCol)
    width += columnTwips(s, r.lastCol);
  return r;
}

QRect SheetGrid::rangeRect(const Range& range) const {
  const Sheet& s = book_.activeSheet();
  // The size of cell A1 with headings less the cell itself leaves the headings' own width and
  // height.
  QSizeF headings = painter().sizeTwips({1, 1, 1, 1}) - QSizeF(columnTwips(s, 1), rowTwips(s, 1));
  TwipsRect origin = rangeTwips(s, {s.topRow, s.leftCol, s.topRow, s.leftCol});
  TwipsRect r = rangeTwips(s, range);
  // A range above or left of the top left cell gets negative coordinates, which objectRect()
  // relies on for A1 in a scrolled view.
  return QRectF(QPointF(r.left - origin.left + headings.width(), r.top - origin.top + headings.height()) * kScale,
                QSizeF(r.right - r.left, r.bottom - r.top) * kScale)
      .toAlignedRect();
}

CellKey SheetGrid::cellAt(QPoint pixel) const { return painter().cellAt(shownRange(), QPointF(pixel) / kScale); }

QRectF SheetGrid::objectRect(const SheetObject& o) const {
  // Object positions count from the corner of A1, so they are shifted by where A1 lies now, which
  // may be outside the viewport.
  TwipsRect t = positionTwips(book_.activeSheet(), o.position);
  QPointF a1 = rangeRect({1, 1, 1, 1}).topLeft();
  return {a1 + QPointF(t.left, t.top) * kScale, QSizeF(t.right - t.left, t.bottom - t.top) * kScale};
}

int SheetGrid::objectAt(QPoint pixel) const {
  const auto& objects = book_.activeSheet().objects;
  // Walks backwards because later objects are painted over earlier ones, so the topmost picture
  // wins. Controls are widgets and receive their own clicks. 0 stands for no picture.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (it->kind == ObjectKind::Picture && it->visible && objectRect(*it).contains(pixel)) return it->id;
  return 0;
}

void SheetGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  painter().paint(p, shownRange(), {0, 0}, kScale);
}

void SheetGrid::mousePressEvent(QMouseEvent* event) {
  setFocus();
  int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::RightButton ? 2 : 4;
  // The book's handler hears of the press first, in viewport pixels, before the press selects or
  // clicks anything.
  if (auto& down = book_.events().mouseDown)
    down(button, ui::shiftMask(event->modifiers()), event->position().toPoint().x(), event->position().toPoint().y());
  if (int id = objectAt(event->position().toPoint())) {
    book_.objSetSelection(id);
    book_.clickObject(id);
    return;
  }
  CellKey cell = cellAt(event->position().toPoint());
  // Row or column 0 means the press was on a heading.
  if (cell.row < 1 || cell.col < 1) return;
  if (event->button() == Qt::RightButton) {
    if (auto& right = book_.events().rightClick) right(cell.row, cell.col);
    return;
  }
  // The open edit must end before the active cell moves, since endEdit() is given the text but no
  // cell.
  finishEdit(true);
  anchor_ = cell;
  book_.setActiveCell(cell.row, cell.col);
}

void SheetGrid::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  CellKey cell = cellAt(event->position().toPoint());
  // Moves inside the same cell leave the selection as it is, so the book is not called for each of
  // them. The anchor may be any corner: from row 5, column 3 to row 2, column 4 selects rows 2 to
  // 5 and columns 3 to 4.
  if (cell.row < 1 || cell.col < 1 ||
      book_.selection() == Range{std::min(anchor_.row, cell.row), std::min(anchor_.col, cell.col),
                                 std::max(anchor_.row, cell.row), std::max(anchor_.col, cell.col)})
    return;
  book_.setSelection(anchor_.row, anchor_.col, cell.row, cell.col);
}

void SheetGrid::mouseDoubleClickEvent(QMouseEvent*) { beginEdit({}); }

void SheetGrid::keyPressEvent(QKeyEvent* event) {
  int key = ui::virtualKeyCode(event->key()), shift = ui::shiftMask(event->modifiers());
  if (auto& down = book_.events().keyDown; down && key) {
    down(key, shift);
    // The handler can set the key to 0 to swallow it. Another changed value has no effect, because
    // the switch below reads the event's own key.
    if (key == 0) return;
  }
  switch (event->key()) {
    case Qt::Key_Up: return moveActive(-1, 0);
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: return moveActive(1, 0);
    case Qt::Key_Left: return moveActive(0, -1);
    case Qt::Key_Right:
    case Qt::Key_Tab: return moveActive(0, 1);
    case Qt::Key_F2: return beginEdit({});
    case Qt::Key_Delete: {
      // The whole selection is checked before anything is cleared, so one cell the user may not
      // edit leaves them all untouched.
      Range s = book_.selection();
      for (int row = s.firstRow; row <= s.lastRow; ++row)
        for (int col = s.firstCol; col <= s.lastCol; ++col)
          if (!book_.userMayEdit(row, col)) return;
      book_.editClear(Clear::Values);
      return;
    }
    default:
      // A printable character opens the editor with that character in place of the cell's content;
      // Ctrl combinations are left out.
      if (!event->text().isEmpty() && event->text().at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier))
        beginEdit(event->text());
  }
}

// Takes Enter and Escape from the line edit before it sees them: Enter keeps the text and moves
// down a row, Escape drops it.
bool SheetGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      finishEdit(true);
      moveActive(1, 0);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      finishEdit(false);
      return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void SheetGrid::beginEdit(const QString& typed) {
  if (editor_->isVisible()) return;
  std::string text;
  // The book may refuse the edit; otherwise it supplies the text, which is used when nothing was
  // typed, as after F2 or a double click.
  if (!book_.startEdit(text)) return;
  editor_->setText(typed.isEmpty() ? QString::fromStdString(text) : typed);
  editor_->setGeometry(rangeRect({book_.row(), book_.col(), book_.row(), book_.col()}));
  editor_->show();
  editor_->setFocus();
}

void SheetGrid::finishEdit(bool keep) {
  if (!editor_->isVisible()) return;
  // Hidden before endEdit() is called, so a nested call to finishEdit() returns at once and the
  // text is not entered twice.
  editor_->hide();
  setFocus();
  if (keep) book_.endEdit(editor_->text().toStdString());
  viewport()->update();
}

void SheetGrid::moveActive(int rows, int cols) {
  int row = std::clamp(book_.row() + rows, 1, book_.maxRow());
  int col = std::clamp(book_.col() + cols, 1, book_.maxCol());
  // The anchor moves along, so a later drag does not start from an old press.
  anchor_ = {row, col};
  book_.setActiveCell(row, col);
}

QWidget* SheetGrid::control(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// Matches the widgets to the active sheet's objects by id: those with a widget keep it, new ones
// get one, and all are filled from the book again.
void SheetGrid::makeControls() {
  std::map<int, QWidget*> kept;
  for (const SheetObject& o : book_.activeSheet().objects) {
    if (o.kind == ObjectKind::Picture) continue;
    QWidget* widget = control(o.id);
    int id = o.id;
    if (!widget) {
      switch (o.kind) {
        case ObjectKind::CheckBox: {
          auto* box = new QCheckBox(viewport());
          connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
            // The value is stored before the click is reported, so a click handler reads the new
            // state.
            book_.setObjValue(id, checked ? 1 : 0);
            book_.clickObject(id);
          });
          widget = box;
          break;
        }
        case ObjectKind::DropDown: {
          auto* list = new QComboBox(viewport());
          connect(list, &QComboBox::activated, this, [this, id](int index) { book_.setObjValue(id, index); });
          widget = list;
          break;
        }
        default: {
          auto* button = new QPushButton(viewport());
          connect(button, &QPushButton::clicked, this, [this, id] { book_.clickObject(id); });
          widget = button;
        }
      }
    }
    // What is left in controls_ after the loop belongs to no object of this sheet and is deleted
    // below.
    controls_.erase(id);
    kept[id] = widget;
    // Signals are held back so that filling the widget is not taken for a change by the user.
    QSignalBlocker quiet(widget);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      box->setText(QString::fromStdString(o.text));
      box->setChecked(o.value != 0);
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
      list->clear();
      for (const std::string& item : itemsOf(o)) list->addItem(QString::fromStdString(item));
      list->setCurrentIndex(o.value);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      button->setText(QString::fromStdString(o.text));
    }
  }
  // deleteLater() waits for the event loop, so a widget still in the middle of its own signal is
  // not destroyed under it.
  for (auto& [id, widget] : controls_) widget->deleteLater();
  controls_ = std::move(kept);
}

// Needs controls_ to match the active sheet's objects, as makeControls() leaves it, since each id
// is looked up in the book.
void SheetGrid::placeControls() {
  for (auto& [id, widget] : controls_) {
    const SheetObject& o = book_.object(id);
    widget->setGeometry(objectRect(o).toAlignedRect());
    widget->setVisible(o.visible);
  }
}

void SheetGrid::syncScrollBars() {
  const ViewSettings& v = book_.view();
  setVerticalScrollBarPolicy(v.showVScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(v.showHScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const Sheet& s = book_.activeSheet();
  // Without the blockers, setting the values would call scrollContentsBy() and write back to the
  // book. The bars count from 0 and the sheet from 1, so top row 1 is value 0.
  QSignalBlocker quietV(verticalScrollBar()), quietH(horizontalScrollBar());
  verticalScrollBar()->setRange(0, s.maxRow - 1);
  verticalScrollBar()->setValue(s.topRow - 1);
  horizontalScrollBar()->setRange(0, s.maxCol - 1);
  horizontalScrollBar()->setValue(s.leftCol - 1);
}

void SheetGrid::scrollContentsBy(int, int) {
  // The new position is read from the bars rather than the deltas. leftCol is set first, so it is
  // in place when setTopRow() runs.
  book_.activeSheet().leftCol = horizontalScrollBar()->value() + 1;
  book_.setTopRow(verticalScrollBar()->value() + 1);
}

void SheetGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  placeControls();
}

// When the active cell has changed, by key or by code, the view scrolls until it shows it whole.
void SheetGrid::followActiveCell() {
  Sheet& s = book_.activeSheet();
  const std::pair<int, CellKey> active{book_.sheet(), {s.activeRow, s.activeCol}};
  // An unchanged active cell ends here, so a user who scrolls away from it is not pulled back.
  if (active == followed_) return;
  const bool sameSheet = active.first == followed_.first;
  followed_ = active;
  // A change of sheet is just noted, and that sheet keeps its own scroll position.
  if (!sameSheet) return;
  const QSizeF headings = painter().sizeTwips({1, 1, 1, 1}) - QSizeF(columnTwips(s, 1), rowTwips(s, 1));
  const double height = viewport()->height() / kScale - headings.height();
  const double width = viewport()->width() / kScale - headings.width();
  auto first = [](int shown, int wanted, double room, auto twips) {
    if (wanted < shown) return wanted;
    double taken = 0;
    // Adds up sizes backwards from the wanted row or column until the room is used up. With rows
    // of 300, room for 900, row 1 on top and row 10 wanted, row 7 is too much and row 8 becomes
    // the top. A cell larger than the room itself is put first.
    for (int k = wanted; k >= shown; --k) {
      taken += twips(k);
      if (taken > room) return std::min(k + 1, wanted);
    }
    return shown;
  };
  s.leftCol = first(s.leftCol, s.activeCol, width, [&](int col) { return columnTwips(s, col); });
  s.topRow = first(s.topRow, s.activeRow, height, [&](int row) { return rowTwips(s, row); });
}

void SheetGrid::refresh() {
  // Comes first because it may move topRow and leftCol, which the scroll bars and control
  // positions are taken from.
  followActiveCell();
  syncScrollBars();
  makeControls();
  placeControls();
  viewport()->update();
}

}  // namespace sheet
