// The peak table of the fit window and the editing of peak parameters through it.
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTabWidget>

#include "spectrelcore/NumberText.h"
#include "spectrelcore/ConsistencyCheck.h"
#include "spectrelcore/SpectrelError.h"
#include "SpChild.h"
#include "ui/SlotGuard.h"

namespace spectrel::fitwindow {
namespace {

// Column 0 is the row number, 1 the ID, 12 the area. Between them each parameter has a pair: its
// state in an even column and its value one to the right, so the centre has 2 and 3. The column
// functions and the loops in steps of two rely on this. A cell is also stored as one number,
// column + row * kColumns.
constexpr int kColumns = 13;
constexpr int kValueWidth = 64;
constexpr int kStateWidth = 26;
const char* const kHeaders[kColumns] = {"Peak",   "ID", "",           "Center", "",       "Width", "",
                                        "Height", "",   "%Asymmetry", "",       "%Gauss", "Area"};

bool isStateColumn(int column) { return column >= 2 && column <= 10 && column % 2 == 0; }

// A value column widens to its widest text, the cell's margins beside it; it never narrows below
// its design width.
void fitColumnTo(QTableWidget& grid, int column, const QString& text) {
  constexpr int kCellPad = 12;
  // State columns show an icon, so the width of their text means nothing.
  if (isStateColumn(column)) return;
  const int needed = grid.fontMetrics().horizontalAdvance(text) + kCellPad;
  // Widths only grow here; a column stays wide after its long text is gone.
  if (needed > grid.columnWidth(column)) grid.setColumnWidth(column, needed);
}

// Any column that is not a state column gives ptInvalid, and valueParam builds on that.
PKFIT::ParamType stateParam(int column) {
  switch (column) {
    case 2: return PKFIT::ptMean;
    case 4: return PKFIT::ptWidth;
    case 6: return PKFIT::ptHeight;
    case 8: return PKFIT::ptAsymm;
    case 10: return PKFIT::ptGauss;
    default: return PKFIT::ptInvalid;
  }
}

// The parameter a value column shows; the name column has none but is edited too.
PKFIT::ParamType valueParam(int column) {
  // Column 5 asks for stateParam(4) and gets the width. Column 4 asks for stateParam(3) and gets
  // ptInvalid, so state columns need no test of their own.
  return column >= 3 && column <= 11 ? stateParam(column - 1) : PKFIT::ptInvalid;
}

// The reverse of stateParam. A type without a column gives -1, which must not reach SetState.
int stateColumn(PKFIT::ParamType type) {
  for (int column = 2; column <= 10; column += 2)
    if (stateParam(column) == type) return column;
  return -1;
}

// These marks are read back: the delegate picks the icon by them and StringGridPkTableSelectCell
// the list entry, while SetState's callers write the same marks as literals. A change has to be
// made in all these places.
const char* stateText(PKFIT::ParamStatus status) {
  switch (status) {
    case PKFIT::ParamStatus::Fixed: return "#";
    case PKFIT::ParamStatus::Slave: return "<-";
    default: return "";
  }
}

// Items of the master-parameter list, in the dialog's order.
constexpr PKFIT::ParamType kMasterParams[] = {PKFIT::ptMean, PKFIT::ptWidth, PKFIT::ptHeight, PKFIT::ptAsymm,
                                              PKFIT::ptGauss};

// A type that is not in the list falls back to the first item, the centre.
int masterParamItem(PKFIT::ParamType type) {
  for (int i = 0; i < 5; ++i)
    if (kMasterParams[i] == type) return i;
  return 0;
}

// Starts with a space because it follows the peak's label, as in "Constrain Peak C-O Width".
const char* oneParamSuffix(PKFIT::ParamType type) {
  switch (type) {
    case PKFIT::ptMean: return " Center";
    case PKFIT::ptHeight: return " Height";
    case PKFIT::ptWidth: return " Width";
    case PKFIT::ptGauss: return " %Gaussian";
    default: return " %Asymmetry";
  }
}

const char* allParamName(PKFIT::ParamType type) {
  switch (type) {
    case PKFIT::ptMean: return "Center";
    case PKFIT::ptHeight: return "Height";
    case PKFIT::ptWidth: return "Width";
    case PKFIT::ptGauss: return "%Gaussian";
    default: return "%Asymmetry";
  }
}

const char* allParamPlural(PKFIT::ParamType type) {
  switch (type) {
    case PKFIT::ptMean: return "Centers";
    case PKFIT::ptHeight: return "Heights";
    case PKFIT::ptWidth: return "Widths";
    case PKFIT::ptGauss: return "%Gaussians";
    default: return "%Asymmetries";
  }
}

// These two are stored as fractions but shown and typed as percent: 0.8 in the peak is 80 in the
// table. Code that passes a value between the two has to convert it.
bool isPercent(PKFIT::ParamType type) { return type == PKFIT::ptGauss || type == PKFIT::ptAsymm; }

void errorBox(const std::string& text) { ui::msgBox(text, ui::vbOKOnly | ui::vbCritical); }

// The state columns show icons: a chain in the header row, locks and a link in peak rows.
class StateIconDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws from the cell's text alone, so changing the text with SetState is enough to change the
  // icon.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!isStateColumn(index.column())) return QStyledItemDelegate::paint(painter, option, index);
    const QString text = index.data().toString();
    const QRect cell = option.rect;
    const QPoint c = cell.center();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(option.palette.windowText().color(), 1.5));
    // The grid's own header is hidden and row 0 takes its place. It is tested first, because its
    // empty text would otherwise draw an open lock.
    if (index.row() == 0) {
      painter->drawEllipse(QRect(c.x() - 7, c.y() - 3, 8, 6));
      painter->drawEllipse(QRect(c.x() - 1, c.y() - 3, 8, 6));
    } else if (text == "<-") {
      painter->drawLine(c.x() - 6, c.y(), c.x() + 6, c.y());
      painter->drawLine(c.x() - 6, c.y(), c.x() - 2, c.y() - 4);
      painter->drawLine(c.x() - 6, c.y(), c.x() - 2, c.y() + 4);
    } else {
      // Qt counts arcs in sixteenths of a degree, so this is a half circle. For a floating
      // parameter it sits 3 pixels further right, which makes the lock look open.
      const bool locked = text == "#";
      painter->drawRect(QRect(c.x() - 5, c.y() - 1, 10, 8));
      painter->drawArc(QRect(locked ? c.x() - 4 : c.x() - 1, c.y() - 8, 8, 12), 0, 180 * 16);
    }
    painter->restore();
  }
};

}  // namespace

// Keys of the list box and the editor, and the mouse over the grid.
class TFormSpectrumChild::TableKeys : public QObject {
 public:
  // The window is also the QObject parent, so the filter is deleted with it and window_ stays
  // valid for the filter's life.
  explicit TableKeys(TFormSpectrumChild& window) : QObject(&window), window_(window) {}

 protected:
  // Qt does not support exceptions leaving an event handler, hence the guard. If Handle throws,
  // consumed is still false.
  bool eventFilter(QObject* watched, QEvent* event) override {
    bool consumed = false;
    ui::runGuarded([&] { consumed = Handle(watched, event); });
    return consumed;
  }

 private:
  bool Handle(QObject* watched, QEvent* event) {
    TFormSpectrumChild& w = window_;
    if (watched == w.StringGridPkTable->viewport()) {
      if (event->type() == QEvent::MouseMove)
        w.StringGridPkTableMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        w.tableClickPoint_ = static_cast<QMouseEvent*>(event)->position().toPoint();
      // Mouse events are only watched here; the grid still gets them.
      return false;
    }
    // Leaving the list applies its highlighted entry, because HideListBox does so.
    if (event->type() == QEvent::FocusOut && watched == w.ListBoxCns) {
      w.HideListBox();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == w.ListBoxCns) return ListBoxKey(key);
    if (watched != w.InputEditor) return false;
    if (key == Qt::Key_Escape) {
      // Must be set before LeaveEditor, since InputEditorExit reads it to drop the text.
      w.editCancelled_ = true;
      w.LeaveEditor();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      w.LeaveEditor();
      // Consumed, so the key reaches neither the line edit nor a default button of the window.
      return true;
    }
    return false;
  }

  // Keys that leave the list apply its entry and move to the cell beside it in the same row;
  // Escape moves right like Tab.
  bool ListBoxKey(int key) {
    TFormSpectrumChild& w = window_;
    int step = 0;
    switch (key) {
      case Qt::Key_Tab:
      case Qt::Key_Escape:
      case Qt::Key_PageDown:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Right: step = 1; break;
      case Qt::Key_PageUp:
      case Qt::Key_Left: step = -1; break;
      case Qt::Key_Up:
      // Not consumed, so the list moves its own highlight.
      case Qt::Key_Down: w.arrowFlag_ = true; return false;
      default: return false;
    }
    // With 13 columns cell 30 is row 2, column 4, the width state; the Right key leads to column
    // 5, the width itself.
    const int column = w.listBoxCell_ % kColumns + step;
    const int row = w.listBoxCell_ / kColumns;
    // The entry is applied before the next cell is opened, because StringGridPkTableSelectCell
    // tests the parameter's state to decide whether its value may be edited.
    w.HideListBox();
    w.StringGridPkTable->setFocus();
    if (column >= 0 && column < kColumns) {
      w.StringGridPkTable->setCurrentCell(row, column);
      w.StringGridPkTableSelectCell(column, row);
    }
    return true;
  }

  TFormSpectrumChild& window_;
};

// Makes the grid, the state list and the editor. The last two are children of the viewport, so the
// rectangle from visualItemRect places them right over a cell.
void TFormSpectrumChild::BuildTable() {
  QTableWidget* grid = StringGridPkTable;
  grid->setObjectName("StringGridPkTable");
  grid->setColumnCount(kColumns);
  // Row 0 holds the headings, so the peak at list index i belongs in row i + 1.
  grid->setRowCount(1);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(20);
  // Qt's own cell editor stays off; texts are edited through InputEditor, which checks them.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setFrameShape(QFrame::NoFrame);
  grid->setItemDelegate(new StateIconDelegate(grid));
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // Without tracking, Qt reports moves only while a button is held, and the constraint hints would
  // not follow the pointer.
  grid->viewport()->setMouseTracking(true);
  for (int column = 0; column < kColumns; ++column) {
    grid->setColumnWidth(column, isStateColumn(column) ? kStateWidth : kValueWidth);
    grid->setItem(0, column, new QTableWidgetItem(kHeaders[column]));
    fitColumnTo(*grid, column, kHeaders[column]);
  }
  // The signal gives row, column, but the handler takes column, row.
  connect(grid, &QTableWidget::cellClicked, this,
          ui::guarded([this](int row, int column) { StringGridPkTableSelectCell(column, row); }));
  connect(grid, &QTableWidget::customContextMenuRequested, this, ui::guarded([this](const QPoint& at) {
            tableClickPoint_ = at;
            PkTablePopup->popup(StringGridPkTable->viewport()->mapToGlobal(at));
          }));

  ListBoxCns = new QListWidget(grid->viewport());
  ListBoxCns->setObjectName("ListBoxCns");
  // The handlers go by position: 0 floats, 1 fixes and 2 opens the constraint dialog.
  ListBoxCns->addItems({"Float", "Fix", "Constrain..."});
  ListBoxCns->setFixedSize(80, 3 * 18 + 4);
  ListBoxCns->setFocusPolicy(Qt::ClickFocus);
  ListBoxCns->hide();
  connect(ListBoxCns, &QListWidget::itemClicked, this, ui::guarded([this] { ListBoxCnsClick(); }));

  InputEditor = new QLineEdit(grid->viewport());
  InputEditor->setObjectName("InputEditor");
  InputEditor->setMaxLength(12);
  InputEditor->setFrame(false);
  InputEditor->setFocusPolicy(Qt::ClickFocus);
  InputEditor->hide();
  // Also comes when the editor loses the focus, so a click elsewhere enters the text.
  connect(InputEditor, &QLineEdit::editingFinished, this, ui::guarded([this] { InputEditorExit(); }));

  keys_ = new TableKeys(*this);
  for (QObject* watched :
       {static_cast<QObject*>(ListBoxCns), static_cast<QObject*>(InputEditor), static_cast<QObject*>(grid->viewport())})
    watched->installEventFilter(keys_);
}

// Writes all cells of one peak, adding the row and its items where they are missing. The numbers
// are rounded for display, so a cell's text is not the exact stored value.
void TFormSpectrumChild::UpdatePeakRow(PKFIT::Peak& peak, int row) {
  QTableWidget* grid = StringGridPkTable;
  if (row >= grid->rowCount()) grid->setRowCount(row + 1);
  const auto set = [&](int column, const std::string& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) grid->setItem(row, column, item = new QTableWidgetItem);
    item->setText(QString::fromStdString(text));
    fitColumnTo(*grid, column, item->text());
  };
  set(0, std::to_string(row));
  // Ties the row to its peak by address, not by name or position. The row has to go or be refilled
  // before the peak is destroyed, or PeakOfRow would return a dangling pointer.
  grid->item(row, 0)->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&peak)));
  set(1, peak.Name());
  for (int column = 2; column <= 10; column += 2) set(column, stateText(peak.ParamState(stateParam(column))));
  set(3, Printed("%.2f", peak.Value(PKFIT::ptMean)));
  set(5, Printed("%.2f", peak.Fwhm()));
  set(7, Printed("%.0f", peak.Value(PKFIT::ptHeight)));
  set(9, Printed("%.0f", peak.Value(PKFIT::ptAsymm) * 100.0));
  set(11, Printed("%.0f", peak.Value(PKFIT::ptGauss) * 100.0));
  set(12, Printed("%.6g", peak.Area()));
}

// Cuts or extends the table to the list's length and rewrites each row, which also renumbers
// column 0 after a removal.
void TFormSpectrumChild::FillPeakTable() {
  StringGridPkTable->setRowCount(static_cast<int>(list_->PeakCount()) + 1);
  for (std::size_t i = 0; i < list_->PeakCount(); ++i) UpdatePeakRow(*list_->PeakAt(i), static_cast<int>(i) + 1);
}

// Null for the headings and for rows outside the table, such as the -1 that rowAt gives for a
// point below the last row.
PKFIT::Peak* TFormSpectrumChild::PeakOfRow(int row) const {
  if (row <= 0 || row >= StringGridPkTable->rowCount()) return nullptr;
  const QTableWidgetItem* item = StringGridPkTable->item(row, 0);
  return item ? reinterpret_cast<PKFIT::Peak*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Compares addresses only and gives -1 for a peak that has no row.
int TFormSpectrumChild::RowOfPeak(const PKFIT::Peak* peak) const {
  for (int row = 1; row < StringGridPkTable->rowCount(); ++row)
    if (PeakOfRow(row) == peak) return row;
  return -1;
}

// A peak without a name goes by its row number.
std::string TFormSpectrumChild::RowLabel(int row) const {
  const QTableWidgetItem* id = StringGridPkTable->item(row, 1);
  return id && !id->text().isEmpty() ? id->text().toStdString() : std::to_string(row);
}

// Changes the mark only, so the caller changes the peak itself as well. The cell must already have
// an item.
void TFormSpectrumChild::SetState(int column, int row, const char* text) {
  StringGridPkTable->item(row, column)->setText(text);
}

// Takes a stored value, while IsValidParam expects percent for the two percent parameters: 0.8 is
// tested as 80.
bool TFormSpectrumChild::WithinLimits(PKFIT::ParamType type, double value) const {
  return list_->IsValidParam(type, isPercent(type) ? value * 100.0 : value);
}

// Serves both mouse clicks and the keys that leave the list. A state cell opens the list, an ID or
// value cell opens the editor, and other cells open nothing.
void TFormSpectrumChild::StringGridPkTableSelectCell(int column, int row) {
  const QRect cell = StringGridPkTable->visualItemRect(StringGridPkTable->item(row, column));
  PKFIT::Peak* peak = PeakOfRow(row);
  if (isStateColumn(column) && peak) {
    const QString text = StringGridPkTable->item(row, column)->text();
    ListBoxCns->move(cell.topLeft());
    // The preselected entry matters, because hiding the list applies it: an untouched list sets
    // the state the cell already has, or for a linked parameter changes nothing.
    ListBoxCns->setCurrentRow(text == "#" ? 1 : (text == "<-" ? 2 : 0));
    ListBoxCns->show();
    ListBoxCns->raise();
    listBoxCell_ = column + row * kColumns;
    ListBoxCns->setFocus();
    return;
  }
  // A list still open is applied first, as its entry may change the state tested below.
  HideListBox();
  if (!peak || (column != 1 && valueParam(column) == PKFIT::ptInvalid)) return;
  const PKFIT::PkParam* param = column == 1 ? nullptr : peak->Param(valueParam(column));
  // Only an active restriction blocks typing; while IsActive() is false, a fixed or linked value
  // can be edited.
  if (param && param->IsActive() && param->State() != PKFIT::ParamStatus::Free) {
    errorBox("Parameter is locked or constrained");
    return;
  }
  InputEditor->setGeometry(cell);
  InputEditor->setText(StringGridPkTable->item(row, column)->text());
  InputEditor->selectAll();
  editorCell_ = column + row * kColumns;
  // Cleared for each edit, or an earlier Escape would discard this one as well.
  editCancelled_ = false;
  InputEditor->show();
  InputEditor->raise();
  InputEditor->setFocus();
}

void TFormSpectrumChild::StringGridPkTableMouseMove(QPoint point) {
  QString hint;
  const int row = StringGridPkTable->rowAt(point.y());
  const int column = StringGridPkTable->columnAt(point.x());
  if (const PKFIT::Peak* peak = PeakOfRow(row); peak && isStateColumn(column))
    hint = QString::fromStdString(peak->Param(stateParam(column))->DescribeConstraint());
  // An empty hint removes the tooltip of the cell the pointer has left.
  StringGridPkTable->setToolTip(hint);
}

// Hiding the list is what applies its entry. Calls that come once it is hidden do nothing, so
// focus loss after a click does not apply the entry again.
void TFormSpectrumChild::HideListBox() {
  if (!ListBoxCns->isVisible()) return;
  ListBoxCns->hide();
  ListBoxCnsChange();
}

void TFormSpectrumChild::ListBoxCnsClick() {
  if (std::exchange(arrowFlag_, false)) return;
  // Cell and entry are read before the list is hidden. HideListBox settles "Float" and "Fix";
  // "Constrain..." is left for this method, so leaving the list by key or focus never opens the
  // dialog.
  const int cell = listBoxCell_;
  const bool constrain = ListBoxCns->currentRow() == 2;
  HideListBox();
  if (constrain) ConstrainParameter(cell % kColumns, cell / kColumns);
}

void TFormSpectrumChild::ListBoxCnsChange() {
  const int column = listBoxCell_ % kColumns;
  const int row = listBoxCell_ / kColumns;
  PKFIT::Peak* peak = PeakOfRow(row);
  if (!peak || !isStateColumn(column)) return;
  const PKFIT::ParamType type = stateParam(column);
  switch (ListBoxCns->currentRow()) {
    case 0:
      peak->FreeParam(type);
      SetState(column, row, "");
      break;
    case 1:
      // Freed first, so a parameter that follows a master loses that link before it is fixed.
      // FixAll keeps the same order.
      peak->FreeParam(type);
      peak->FixParam(type);
      SetState(column, row, "#");
      break;
    default: break;
  }
}

// Moving the focus may already run InputEditorExit through editingFinished; the direct call covers
// the case that it did not, and the second of the two finds nothing to do.
void TFormSpectrumChild::LeaveEditor() {
  if (!InputEditor->isVisible()) return;
  StringGridPkTable->setFocus();
  InputEditorExit();
}

// Enters the edited text into the peak. Text that is no number or out of range brings a message
// and leaves peak and cell as they were.
void TFormSpectrumChild::InputEditorExit() {
  if (editorCell_ < 0) return;
  // Cleared before anything else, because hiding the editor or showing a message takes the focus
  // away and can call this method again.
  const int cell = std::exchange(editorCell_, -1);
  const int column = cell % kColumns;
  const int row = cell / kColumns;
  InputEditor->hide();
  const QString text = InputEditor->text();
  // Unchanged text is not an edit: writing back the rounded 284.70 would spoil a stored 284.7034.
  if (editCancelled_ || text == StringGridPkTable->item(row, column)->text()) return;
  PKFIT::Peak* peak = PeakOfRow(row);
  SPECTREL_CHECK(peak != nullptr);
  if (!peak) return;
  if (column == 1) {
    peak->SetName(text.toStdString());
  } else {
    double value = 0.0;
    try {
      value = DecimalValue(text.toStdString());
    } catch (const SpectrelError& error) {
      errorBox(error.what());
      return;
    }
    const PKFIT::ParamType type = valueParam(column);
    // Tested as typed, then stored as a fraction where needed: 80 is tested as 80 and stored as
    // 0.8.
    if (!list_->IsValidParam(type, value)) {
      errorBox(type == PKFIT::ptMean    ? "Peak position is out of range"
               : type == PKFIT::ptWidth ? "Invalid value for peak width"
                                        : "Value must be between -100 and +100");
      return;
    }
    peak->Param(type)->SetValue(isPercent(type) ? value / 100.0 : value);
  }
  // The whole row is written, since a new height or width changes the area too.
  UpdatePeakRow(*peak, row);
  // Columns up to 7 are name, centre, width and height; a change of the percentages leaves the box
  // where it is. The peak must have a box here.
  if (column <= 7) PlaceBox(*BoxOf(peak), *peak);
}

void TFormSpectrumChild::PkTablePopupPopup(QPoint gridPoint) {
  const int rows = StringGridPkTable->rowCount();
  // The headings and the space below the last row both lead to row 1. In a table without peaks row
  // 1 does not exist, so the label stays empty, the peak is null and DeleteRow1Click does nothing.
  const int row = std::clamp(StringGridPkTable->rowAt(gridPoint.y()), 1, std::max(1, rows - 1));
  QAction* deleteRow = PkTablePopup->findChild<QAction*>("DeleteRow1");
  deleteRow->setText(QString::fromStdString("Delete peak " + (row < rows ? RowLabel(row) : std::string())));
  deleteRowPeak_ = PeakOfRow(row);
}

void TFormSpectrumChild::DeleteRow1Click() {
  // Taken out of the member, so the pointer cannot be used again once the peak is gone.
  PKFIT::Peak* peak = std::exchange(deleteRowPeak_, nullptr);
  if (!peak) return;
  ShowEditMode();
  RemovePeakFromWindow(peak);
}

void TFormSpectrumChild::Deleteallpeaks1Click() {
  if (ui::msgBox("Remove all peaks?", ui::vbYesNo | ui::vbInformation) == ui::vbYes) RemoveAllPeaks();
}

// Takes the last peak each time and asks the list for its count anew, since every removal shortens
// it.
void TFormSpectrumChild::RemoveAllPeaks() {
  ShowEditMode();
  while (list_->PeakCount() > 0) RemovePeakFromWindow(list_->PeakAt(list_->PeakCount() - 1));
}

// The order matters: followers are released while their master still exists, and the row is looked
// up while the table still holds the peak's address.
void TFormSpectrumChild::RemovePeakFromWindow(PKFIT::Peak* peak) {
  peak->ReleaseAllSlaves();
  const int row = RowOfPeak(peak);
  SPECTREL_CHECK(row > 0);
  if (row > 0) StringGridPkTable->removeRow(row);
  // Holds the peak until the function returns, so the pointer stays valid for BoxOf, for views_
  // and while the table is refilled.
  const std::unique_ptr<PKFIT::Peak> removed = list_->RemovePeak(peak);
  if (PeakWindow* box = BoxOf(peak)) {
    box->hide();
    // Deletion waits for the event loop, so a handler of the box that is still running can finish.
    box->deleteLater();
  }
  views_.erase(peak);
  if (list_->PeakCount() > 0) return FillPeakTable();
  // The last peak is gone: the table is disabled, the bottom panel switches page, and the next
  // press on the plot goes to SpecWndFirstMouseDown again.
  PanelPkTable->setEnabled(false);
  ShowBottom(PageControl1, PanelPkTable, kHelpHeight);
  plot_->OnPlotMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    SpecWndFirstMouseDown(b, s, x, y);
  };
}

// Covers linked parameters as well; they lose their master and keep "#" as their mark.
void TFormSpectrumChild::FixAll(PKFIT::ParamType type) {
  for (std::size_t i = 0; i < list_->PeakCount(); ++i) {
    PKFIT::Peak& peak = *list_->PeakAt(i);
    peak.FreeParam(type);
    peak.FixParam(type);
    SetState(stateColumn(type), RowOfPeak(&peak), "#");
  }
}

void TFormSpectrumChild::FloatAll(PKFIT::ParamType type) {
  for (std::size_t i = 0; i < list_->PeakCount(); ++i) {
    PKFIT::Peak& peak = *list_->PeakAt(i);
    peak.FreeParam(type);
    SetState(stateColumn(type), RowOfPeak(&peak), "");
  }
}

namespace {

// What the constraint dialog was left with on OK.
struct ConstraintChoice {
  // Both numbers are kept although the relation uses one, so the dialog can offer the other again
  // next time.
  double interval;
  double ratio;
  PKFIT::Relation relation;
  // Not owned; the peak belongs to the window's list.
  PKFIT::Peak* master;
};

// The choice, its interval and ratio remembered; none when a text is not a number (shown, to be asked again).
std::optional<ConstraintChoice> ReadConstraintDialog(const TDlgConstraints& dialog, double& interval, double& ratio,
                                                     PKFIT::Peak* master) {
  SPECTREL_CHECK(master != nullptr);
  try {
    // Both texts have to be numbers, even the one not chosen. They are read before interval and
    // ratio are written, so a bad text leaves both remembered values alone.
    const ConstraintChoice choice{
        DecimalValue(dialog.EditInterval->text().toStdString()), DecimalValue(dialog.EditRatio->text().toStdString()),
        dialog.RBRatio->isChecked() ? PKFIT::Relation::Ratio : PKFIT::Relation::Difference, master};
    interval = choice.interval;
    ratio = choice.ratio;
    // An empty peak list ends here: its current data converts to 0, and PeakOfRow(0) is null.
    if (!master) return std::nullopt;
    return choice;
  } catch (const SpectrelError& error) {
    errorBox(error.what());
    return std::nullopt;
  }
}

// The texts go in before the radio button is checked, because each setText checks the button
// beside it; in the other order the ratio, filled last, would always be selected.
void PrepareConstraintDialog(TDlgConstraints& dialog, double interval, double ratio, PKFIT::Relation relation) {
  dialog.EditInterval->setText(QString::number(interval, 'g', 15));
  dialog.EditRatio->setText(QString::number(ratio, 'g', 15));
  const bool isRatio = relation == PKFIT::Relation::Ratio;
  (isRatio ? dialog.RBRatio : dialog.RBInterval)->setChecked(true);
  QLineEdit* chosen = isRatio ? dialog.EditRatio : dialog.EditInterval;
  chosen->setFocus();
  chosen->selectAll();
}

// Works in stored units. A master at 284.8 with interval 1.5 gives 286.3, and a height of 5200
// with ratio 0.25 gives 1300; for a percent parameter an interval of 0.1 means ten points.
double FollowerValue(double master, const ConstraintChoice& choice) {
  return choice.relation == PKFIT::Relation::Ratio ? master * choice.ratio : master + choice.interval;
}

double ConstantOf(const ConstraintChoice& choice) {
  return choice.relation == PKFIT::Relation::Ratio ? choice.ratio : choice.interval;
}

}  // namespace

// Links one parameter to a master chosen in the dialog. A refused choice brings the dialog back
// with its entries, and the peak is not touched until the tests have passed, so Cancel keeps the
// old state.
void TFormSpectrumChild::ConstrainParameter(int column, int row) {
  const std::string label = RowLabel(row);
  PKFIT::Peak* peak = PeakOfRow(row);
  SPECTREL_CHECK(peak != nullptr);
  const PKFIT::ParamType type = stateParam(column);
  PKFIT::PkParam* param = peak ? peak->Param(type) : nullptr;
  SPECTREL_CHECK(param != nullptr);
  if (!param) return;

  TDlgConstraints dialog(this);
  dialog.GBConstraints->setTitle(QString::fromStdString("Constrain Peak " + label + oneParamSuffix(type)));
  dialog.CBMasterParam->setCurrentIndex(masterParamItem(type));
  const PKFIT::PkParam* master = param->Master();
  for (int other = 1; other < StringGridPkTable->rowCount(); ++other) {
    if (other == row) continue;
    // The row travels as item data, because the peak's own row is skipped and the list index is no
    // longer the row: for row 2 of 3, index 1 stands for row 3.
    dialog.CBMasterPeak->addItem(QString::fromStdString(RowLabel(other)), other);
    if (master && &master->Owner() == PeakOfRow(other))
      dialog.CBMasterPeak->setCurrentIndex(dialog.CBMasterPeak->count() - 1);
  }
  PKFIT::Relation relation = type == PKFIT::ptMean ? PKFIT::Relation::Difference : PKFIT::Relation::Ratio;
  // An existing link sets the dialog's start values. Its constant also replaces the remembered
  // interval_ or ratio_, even if the dialog is then cancelled.
  if (master) {
    dialog.CBMasterParam->setCurrentIndex(masterParamItem(master->Type()));
    relation = param->GetRelation() == PKFIT::Relation::Ratio ? PKFIT::Relation::Ratio : PKFIT::Relation::Difference;
    (relation == PKFIT::Relation::Ratio ? ratio_ : interval_) = param->Constant();
  }
  PrepareConstraintDialog(dialog, interval_, ratio_, relation);
  dialog.setWindowTitle(QString::fromStdString("Edit Constraints for Peak " + label));

  while (dialog.ShowModal() == mrOK) {
    const std::optional<ConstraintChoice> choice =
        ReadConstraintDialog(dialog, interval_, ratio_, PeakOfRow(dialog.CBMasterPeak->currentData().toInt()));
    if (!choice) continue;
    PKFIT::Peak* masterPeak = choice->master;
    const PKFIT::ParamType masterType = kMasterParams[dialog.CBMasterParam->currentIndex()];
    // A chain of links that led back to this parameter would leave no value to start from.
    if (peak->DependsOn(type, *masterPeak, masterType)) {
      errorBox("Constraints cannot be self-referring");
      continue;
    }
    // Tests the value the follower would get from the master's present value; later changes of the
    // master are not covered here.
    if (!WithinLimits(type, FollowerValue(masterPeak->Value(masterType), *choice))) {
      errorBox("Constraints exceeds limits");
      continue;
    }
    peak->FreeParam(type);
    if (peak->ConstrainParam(type, masterPeak, masterType, choice->relation, ConstantOf(*choice)))
      SetState(column, row, "<-");
    return;
  }
}

// Links one parameter of all other peaks to the same parameter of a single master. The parameter
// list is cut to that one item, and the code goes by type instead of its index.
void TFormSpectrumChild::ConstrainAll(PKFIT::ParamType type) {
  if (list_->PeakCount() < 2) return errorBox("Need at least two peaks for master/slave relationship");
  TDlgConstraints dialog(this);
  dialog.CBMasterParam->clear();
  dialog.CBMasterParam->addItem(allParamName(type));
  dialog.CBMasterParam->setCurrentIndex(0);
  dialog.GBConstraints->setTitle(QString("Constrain All ") + allParamPlural(type));
  // Every peak is offered, since any can be the master; the chosen one is skipped when the links
  // are made.
  for (int row = 1; row < StringGridPkTable->rowCount(); ++row)
    dialog.CBMasterPeak->addItem(QString::fromStdString(RowLabel(row)), row);
  dialog.CBMasterPeak->setCurrentIndex(0);
  PrepareConstraintDialog(dialog, interval_, ratio_,
                          type == PKFIT::ptMean ? PKFIT::Relation::Difference : PKFIT::Relation::Ratio);
  dialog.setWindowTitle("Constraint Shortcuts");

  while (dialog.ShowModal() == mrOK) {
    const std::optional<ConstraintChoice> choice =
        ReadConstraintDialog(dialog, interval_, ratio_, PeakOfRow(dialog.CBMasterPeak->currentData().toInt()));
    if (!choice) continue;
    PKFIT::Peak* master = choice->master;
    // The dialog returns only if no peak passed both tests. If one passes and another is refused
    // with a message, the first link stays and the dialog closes.
    bool anyWithin = false;
    for (std::size_t i = 0; i < list_->PeakCount(); ++i) {
      PKFIT::Peak& peak = *list_->PeakAt(i);
      if (&peak == master) continue;
      if (peak.DependsOn(type, *master, type)) {
        errorBox("Constraint for Peak " + peak.Name() + " is self-referring");
        continue;
      }
      if (!WithinLimits(type, FollowerValue(master->Value(type), *choice))) {
        errorBox("Constraint for Peak " + peak.Name() + " exceeds limits");
        continue;
      }
      anyWithin = true;
      peak.FreeParam(type);
      if (peak.ConstrainParam(type, master, type, choice->relation, ConstantOf(*choice)))
        SetState(stateColumn(type), RowOfPeak(&peak), "<-");
    }
    if (anyWithin) return;
  }
}

}  // namespace spectrel::fitwindow
